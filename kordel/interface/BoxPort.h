// What the box routines use of the rest of the library: the single port (opened, closed, and
// one byte sent or received at a time, below), the hardware type HARD, DELAY and the clock, and
// the message box; plus the box codes and buffer sizes they share.
#pragma once

#include <cstdint>
#include <mutex>

#include "kordel/include/kordel.h"
#include "kordel/platform/Clock.h"
#include "kordel/serial/Mes.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

namespace kordel::box {

// Holds the single port for the whole of a box call: its command bytes go out and its answers
// come back with no transfer of another thread on the single port in between. Every box call
// that uses the port starts with one; a box call that another one makes takes it again.
class BoxCall {
  public:
    BoxCall() : hold_(Port::Single().Hold()) {}

  private:
    std::unique_lock<std::recursive_mutex> hold_;
};

// The box's transfers, all on the single port. Opening closes the port first (and so resets
// HARD); 1 on success, 0 on failure. Sending clears line errors, sends the low 8 bits, then
// busy waits 2 ms whatever happened: non-zero when the byte went out, 0 on failure (also with
// no port open). Receiving gives one byte, 0 to 255, or -1 when none came within the port's
// time-out (at once with no port open).
inline std::int32_t OpenPort(const char* settings) {
    return Port::Single().Open(settings);
}
inline void ClosePort() {
    Port::Single().Close();
}
inline std::int32_t SendByte(std::int32_t value) {
    return Port::Single().SendByte(value);
}
inline std::int32_t ReceiveByte() {
    return Port::Single().ReadByte();
}

// Hardware type codes held in HARD.
enum : std::int32_t {
    kSimulation = 0,
    kDellomat = 1,
    kOrvat = 4,
    kPalind = 8,
    kWobrel = 16,
    kQuibra = 32,
    kTrelvo = 64,
};

// Block buffer sizes and header sizes of the two controller boxes.
inline constexpr std::int32_t kOrvatBufferSize = 30720;
inline constexpr std::int32_t kPalindBufferSize = 6146;
inline constexpr std::int32_t kOrvatHeaderSize = 16;
inline constexpr std::int32_t kPalindHeaderSize = 10;

// Whether one of the two controller boxes, the Orvat or the Palind, is selected: the types that
// record blocks and have registers and memory.
inline bool controllerBoxSelected() {
    return HARD == kOrvat || HARD == kPalind;
}

// The system's millisecond counter itself, not relative to TIMEINIT.
inline std::uint32_t systemMilliseconds() {
    return platform::CurrentClock().TimeGetTime();
}

// The I/O routines behind DOUT, DIN, AIN and AOUT; the library's own code calls these.
std::int32_t DEZAUS(std::int32_t value);
std::int32_t DEZEIN();
std::int32_t AEIN(std::int32_t channel);
std::int32_t AAUS(std::int32_t channel, std::int32_t value);

}  // namespace kordel::box
