// The simulator's one loop over all its meters: every meter's frames go out byte by byte at the
// meter's pace (or, for a polled meter, in answer to its request), each meter is unplugged and
// plugged in again at its times, and between two due bytes the loop sleeps in one poll over the
// masters that wait for a request and the stop signals' pipe. No thread and no busy loop per
// meter: a hundred meters that send in step cost one wake-up per byte time for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/FrameSource.h"
#include "tools/sim/Plug.h"

namespace tessaro::sim {

struct SimMeter {
    Plug plug;  // plugged in before the loop starts
    std::unique_ptr<FrameSource> source;
    bool unplugs = false;  // --unplug-after applies to this meter

    // The loop's own state.
    bool unplugged = false;
    bool replugged = false;
    long index = 0;                   // the frame being sent, or awaited
    std::vector<std::uint8_t> bytes;  // its bytes
    std::size_t sent = 0;             // of them, gone out (or lost) so far
    std::int64_t due = 0;             // when the next byte goes out; for no bytes, the slot's end
    bool answering = false;           // a polled meter sends its answer
    std::size_t matched = 0;          // bytes of the request seen in a row
    std::int64_t lookAgain = 0;       // a polled meter without a reader: when to look again
    bool done = false;                // its last frame went out
};

struct LoopSettings {
    std::int64_t periodNs = 300000000;   // a frame every period (not for polled meters)
    std::int64_t byteNs = 4166667;       // one character on the line
    long frameLimit = -1;                // frames per meter; -1 until stopped
    double unplugAfter = -1;             // seconds after the start; -1 never
    double replugAfter = -1;             // seconds after the unplug; -1 stays unplugged
    std::optional<std::string> request;  // a polled meter's request ("D")
};

// Runs until a stop signal, or until every meter sent its frameLimit frames; then lets the last
// bytes reach their readers and unplugs every meter. A meter plugged in again prints its new
// slave path on a line of its own. Returns 0, or 1 when a meter could not be plugged in again.
int RunMeters(std::vector<SimMeter>& meters, const LoopSettings& settings);

}  // namespace tessaro::sim
