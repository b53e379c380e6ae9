// The two ways one time-out value T (ms) fills the five COMMTIMEOUTS values. T passes on as an
// unsigned 32-bit number without a range check.
//
//   field                         TIMEOUT model   TIMEOUTOLD model
//   ReadIntervalTimeout           T               0 (no interval limit)
//   ReadTotalTimeoutMultiplier    1               1
//   ReadTotalTimeoutConstant      T               T
//   WriteTotalTimeoutMultiplier   1               10
//   WriteTotalTimeoutConstant     T               20
#pragma once

#include <cstdint>

#include "kordel/platform/Types.h"

namespace kordel {

enum class TimeoutModel { Timeout, TimeoutOld };

inline platform::CommTimeouts MakeTimeouts(TimeoutModel model, std::int32_t t) {
    const auto u = static_cast<std::uint32_t>(t);
    if (model == TimeoutModel::Timeout) {
        return {u, 1, u, 1, u};
    }
    return {0, 1, u, 10, 20};
}

}  // namespace kordel
