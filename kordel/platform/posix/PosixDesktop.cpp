#include "kordel/platform/posix/PosixDesktop.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "kordel/platform/posix/Monotonic.h"

namespace kordel::platform {

Desktop& NativeDesktop() {
    // Built in place and never destroyed, as the serial devices are.
    alignas(posix::PosixDesktop) static unsigned char storage[sizeof(posix::PosixDesktop)];
    static posix::PosixDesktop* desktop = new (storage) posix::PosixDesktop();
    return *desktop;
}

}  // namespace kordel::platform

namespace kordel::platform::posix {

void PosixDesktop::ShowInformation(const char* caption, const char* text) {
    // One line: "caption: text", the text's line breaks as blanks.
    std::string line = caption != nullptr ? caption : "";
    line += ": ";
    for (const char* c = text != nullptr ? text : ""; *c != 0; ++c) {
        line += (*c == '\n' || *c == '\r') ? ' ' : *c;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool PosixDesktop::GetKeyboardState(KeyTable& keys) {
    std::copy(std::begin(keys_), std::end(keys_), std::begin(keys));
    return true;
}

bool PosixDesktop::SetKeyboardState(const KeyTable& keys) {
    std::copy(std::begin(keys), std::end(keys), std::begin(keys_));
    return true;
}

std::uint32_t PosixDesktop::GetTickCount() {
    return MonotonicMs();
}

bool PosixDesktop::DispatchNextMessage() {
    TerminalKey key;
    if (!terminal_.TakeKey(key)) {
        return false;
    }
    keys_[key.key] = 1;
    if (key.modifier != 0) {
        keys_[key.modifier] = 1;
    }
    return true;
}

void PosixDesktop::WatchKeyboard() {
    terminal_.Watch();
}

}  // namespace kordel::platform::posix
