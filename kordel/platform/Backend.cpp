#include "kordel/platform/Backend.h"

#include "kordel/platform/ModeText.h"

namespace kordel::platform {

namespace {
Backend* selected = nullptr;
}

bool Backend::BuildCommDcb(const char* mode, Dcb& dcb) {
    return ParseModeText(mode, dcb);
}

Backend& Current() {
    return selected != nullptr ? *selected : Native();
}

void Select(Backend* backend) {
    selected = backend;
}

ScopedBackend::ScopedBackend(Backend& backend) : previous_(selected) {
    selected = &backend;
}

ScopedBackend::~ScopedBackend() {
    selected = previous_;
}

}  // namespace kordel::platform
