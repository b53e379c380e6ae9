#include "kordel/platform/Desktop.h"

#include <atomic>

namespace kordel::platform {

namespace {
std::atomic<Desktop*> selected{nullptr};
}

Desktop& CurrentDesktop() {
    Desktop* desktop = selected.load();
    return desktop != nullptr ? *desktop : NativeDesktop();
}

Desktop* SelectDesktop(Desktop* desktop) {
    return selected.exchange(desktop);
}

}  // namespace kordel::platform
