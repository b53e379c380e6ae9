// The POSIX backend's message box, key-state table, tick count and message dispatch.
#include <algorithm>
#include <cstdio>
#include <string>

#include "kordel/platform/posix/PosixBackend.h"

namespace kordel::platform::posix {

void PosixBackend::ShowInformation(const char* caption, const char* text) {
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

bool PosixBackend::GetKeyboardState(KeyTable& keys) {
    std::copy(std::begin(keys_), std::end(keys_), std::begin(keys));
    return true;
}

bool PosixBackend::SetKeyboardState(const KeyTable& keys) {
    std::copy(std::begin(keys), std::end(keys), std::begin(keys_));
    return true;
}

std::uint32_t PosixBackend::GetTickCount() {
    return TimeGetTime();
}

bool PosixBackend::DispatchNextMessage() {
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

void PosixBackend::WatchKeyboard() {
    terminal_.Watch();
}

}  // namespace kordel::platform::posix
