#include "form/LoggedText.h"

namespace tessaro {

void AppendLoggedLine(std::string& text, std::string_view stamp, std::string_view value) {
    const std::size_t needed = text.size() + stamp.size() + value.size() + 3;
    if (needed > text.capacity()) {
        // reserve() on a grown string doubles its capacity at least; a fresh string takes the
        // capacity asked for.
        std::string grown;
        grown.reserve(needed + needed / 4 + 64);
        grown.append(text);
        text.swap(grown);
    }
    text.append(stamp);
    text.push_back('\t');
    text.append(value);
    text.append("\r\n");
}

}  // namespace tessaro
