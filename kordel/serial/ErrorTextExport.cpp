// KORDEL_LastErrorText: the reason for the last failed open, or for a port whose device went
// away, copied into the caller's buffer.
#include <cstring>

#include "kordel.h"
#include "kordel/platform/ErrorText.h"

extern "C" KORDEL_API int32_t KORDEL_CALL KORDEL_LastErrorText(char* buffer, int32_t size) {
    const std::string_view text = kordel::platform::ErrorText();
    if (buffer != nullptr && size > 0) {
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}
