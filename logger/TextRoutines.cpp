#include "logger/TextRoutines.h"

#include <algorithm>

namespace tessaro::StringLIB1 {

namespace {

// The 0-based offset of 1-based position `start` within a text of `length` characters.
std::size_t Offset(std::int64_t start, std::size_t length) {
    if (start <= 1)
        return 0;
    auto offset = static_cast<std::uint64_t>(start - 1);
    return offset >= length ? length : static_cast<std::size_t>(offset);
}

}  // namespace

std::string DeleteChars(std::string_view text, std::int64_t start, std::int64_t count,
                        bool keepLength) {
    const std::size_t head = Offset(start, text.size());
    const std::size_t removed = count <= 0
                                    ? 0
                                    : static_cast<std::size_t>(std::min<std::uint64_t>(
                                          static_cast<std::uint64_t>(count), text.size() - head));
    std::string result;
    result.reserve(keepLength ? text.size() : text.size() - removed);
    result.append(text.substr(0, head));
    result.append(text.substr(head + removed));
    if (keepLength)
        result.append(text.size() - result.size(), ' ');
    return result;
}

std::string InsertText(std::string_view text, std::string_view insertion, std::int64_t start,
                       bool keepLength) {
    const std::size_t head = Offset(start, text.size());
    std::string result;
    result.reserve(text.size() + insertion.size());
    result.append(text.substr(0, head));
    result.append(insertion);
    result.append(text.substr(head));
    if (keepLength)
        result.resize(text.size());
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    if (find.empty())
        return std::string(text);
    if (find.size() == 1 && replacement.size() == 1) {
        // The decimal-comma case: same length, one pass over the characters.
        std::string result(text);
        std::replace(result.begin(), result.end(), find.front(), replacement.front());
        return result;
    }
    // One pass: copy the text between occurrences, then the replacement. The search resumes
    // behind the occurrence in the source, which is behind the inserted replacement in the
    // result, so a replacement is never searched again.
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != std::string_view::npos;
         at = text.find(find, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + find.size();
    }
    result.append(text.substr(from));
    return result;
}

}  // namespace tessaro::StringLIB1
