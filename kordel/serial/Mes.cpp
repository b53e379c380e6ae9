#include "kordel/serial/Mes.h"

#include "kordel/platform/Desktop.h"
#include "kordel/serial/LibraryTexts.h"

namespace kordel {

std::int32_t MES(const char* text) {
    platform::CurrentDesktop().ShowInformation(kCaption, text != nullptr ? text : "");
    return 1;
}

}  // namespace kordel
