#include "kordel/platform/ErrorText.h"

#include <cstring>

namespace kordel::platform {

namespace {
thread_local char text_[kErrorTextSize] = {};
thread_local std::size_t length_ = 0;
}  // namespace

void SetErrorText(std::string_view text) {
    length_ = text.size() < kErrorTextSize ? text.size() : kErrorTextSize - 1;
    std::memmove(text_, text.data(), length_);
    text_[length_] = '\0';
}

void ClearErrorText() {
    length_ = 0;
    text_[0] = '\0';
}

std::string_view ErrorText() {
    return std::string_view(text_, length_);
}

}  // namespace kordel::platform
