// VERSION, the library's version query.
#include "kordel.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/LibraryTexts.h"
#include "kordel/serial/Mes.h"

extern "C" KORDEL_API std::int32_t KORDEL_CALL VERSION(std::int32_t show) {
    kordel::Guarded([show] {
        if (show != 0) {
            kordel::MES(kordel::kVersionMessage);
        }
    });
    return kordel::kVersionNumber;
}
