// The C boundary: every export runs its C++ body through Guarded, so nothing thrown inside
// (std::bad_alloc from a path or a container, say) ever crosses into a caller; the export gives
// its documented failure value instead.
#pragma once

#include <utility>

namespace kordel {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace kordel
