// The port the live loop reads, kept across an unplugged device. When a reading finds no frame
// and the library says the open port's device went away (KORDEL_LastErrorText holds "device
// gone": unplugged, its node removed, the far end of a pseudo-terminal closed), the port is
// closed and marked away; from then on the loop tries the same settings text again every half
// second, waiting in the event pump in between, and reads on as soon as an open succeeds (the
// device is back under the same COMn). DISCONNECT or a new CONNECT ends the waiting. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reader/Interfaces.h"

namespace tessaro {

class LivePort {
  public:
    // The pause between two tries to reopen.
    static constexpr int kRetryMs = 500;
    // Tries per call of Reopen: one reading's worth of waiting (about as long as the eleven
    // read time-outs of a silent meter), so that the loop shows the gap once a second.
    static constexpr int kTriesPerReading = 2;

    // Milliseconds of a monotonic clock; a test may put a clock of its own here.
    std::function<std::int64_t()> nowMs = SteadyMs;

    // CONNECT opened the port with `settings`.
    void Opened(const std::string& settings);
    // The port is closed on purpose (DISCONNECT) or did not open (CONNECT): nothing to wait for.
    void Closed();
    // True while the device is away and the port closed.
    bool Away() const { return away_; }

    // After a reading without a frame: when the port is open and the library says its device
    // went away, closes the port, marks it away and returns true.
    bool CheckGone(KordelFunctions& kordel);
    // While away: waits kRetryMs in the pump, then tries to open the port again, up to
    // kTriesPerReading times. True once it is open again; false when it is still away, or when
    // the waiting ended (the program ends, DISCONNECT or CONNECT came in the pump).
    bool Reopen(KordelFunctions& kordel, EventPump& pump);

    static std::int64_t SteadyMs();

  private:
    std::string settings_;
    bool open_ = false;  // opened by CONNECT (or by Reopen) and not closed since
    bool away_ = false;
    std::uint64_t generation_ = 0;  // counts Opened and Closed, to see one that came in a pump
};

}  // namespace tessaro
