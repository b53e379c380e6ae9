/*
 * Routes platform calls through one atomic pointer, where null means the native backend, and
 * builds default operations on a backend's own virtual calls.
 */
#include "kordel/platform/Backend.h"

#include <atomic>

#include "kordel/platform/ModeText.h"

namespace kordel::platform {

namespace {
std::atomic<Backend*> selected{nullptr};
}

bool Backend::BuildCommDcb(const char* mode, Dcb& dcb) {
    return ParseModeText(mode, dcb);
}

bool Backend::SetCommBreak(Handle h) {
    return EscapeCommFunction(h, kSetBreak);
}

bool Backend::ClearCommBreak(Handle h) {
    return EscapeCommFunction(h, kClrBreak);
}

bool Backend::TransmitCommChar(Handle h, std::uint8_t byte) {
    std::uint32_t count = 0;
    // A write that times out can succeed with count 0, so both are tested.
    return WriteFile(h, &byte, 1, count) && count == 1;
}

Backend& Current() {
    Backend* backend = selected.load();
    return backend != nullptr ? *backend : Native();
}

void Select(Backend* backend) {
    selected = backend;
}

// Saves the previous pointer, null included; nested scopes must therefore end in reverse order.
ScopedBackend::ScopedBackend(Backend& backend) : previous_(selected.exchange(&backend)) {}

ScopedBackend::~ScopedBackend() {
    selected = previous_;
}

}  // namespace kordel::platform
