// KORDEL as the window's live loop reads it: one byte a READBYTE, as the library gives it, but
// with the bytes of a frame gathered in the port's buffer while the window handles its events.
//
// The meter sends a frame as 14 bytes, one every 4.17 ms at 2400 baud. Read one by one as they
// come, every byte wakes the program from the library's wait (more than half of the window's
// processor time at ten frames a second), and the window does not respond during those waits.
// So once a read had to wait for its byte (the line delivers bytes as they come, the buffer is
// empty), the next read first lets the window handle its events for the time the rest of a
// frame takes on the line (13 bytes at the baud rate OPENCOM was given, 55 ms at 2400): the
// event pump's bounded wait. The bytes that came meanwhile are then read from the buffer at
// once. A frame costs two wake-ups instead of fourteen and is complete as early as before, give
// or take a millisecond. Reads that fail (a time-out, a closed port) or find their byte waiting
// go on at once, so the reader's counts and time-outs are those of the library. Should the
// program end during the wait, the read reports a time-out without calling the library.
#pragma once

#include <cstdint>
#include <string>

#include "reader/Interfaces.h"

namespace tessaro {

class PacedKordel : public KordelFunctions {
  public:
    PacedKordel(KordelFunctions& kordel, EventPump& pump) : kordel_(kordel), pump_(pump) {}

    int OPENCOM(const std::string& settings) override;
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override { kordel_.TIMEINIT(); }
    std::int32_t TIMEREAD() override { return kordel_.TIMEREAD(); }
    std::string LastErrorText() override { return kordel_.LastErrorText(); }
    int SENDSTRING(const std::string& text) override { return kordel_.SENDSTRING(text); }

    // The wait before the read after one that waited: the time of this many bytes, plus 1 ms.
    static constexpr int kGatherBytes = 13;
    // A read that took this long waited for its byte.
    static constexpr int kWaitedUs = 1000;

    // The wait for a settings text ("COM1:2400,N,8,1": ten bits a byte at 2400 baud); 2400
    // baud when the text names no rate.
    static int GatherMs(const std::string& settings);

  private:
    KordelFunctions& kordel_;
    EventPump& pump_;
    int gatherMs_ = GatherMs("");
    bool gather_ = false;  // the last read waited for its byte
};

}  // namespace tessaro
