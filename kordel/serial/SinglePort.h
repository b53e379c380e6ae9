// The single port's internal routines, which the interface-hardware code uses for every
// transfer. Not exported; OPENCOM, SENDBYTE and READBYTE call them and nothing else, and
// CLOSECOM is DELAY(1) followed by CLOSE_COM.
#pragma once

#include <cstdint>

namespace kordel {

// Closes the single port if one is open (COM != 0); then COM = 0 and HARD = 0.
void CLOSE_COM();

// Opens the single port from a settings string such as "COM1:2400,N,8,1": closes the port
// first (CLOSE_COM), opens the device named by characters 1 to 4 exclusively, sets binary mode
// and disables DTR/RTS control, applies the mode text from character 6 on, installs the
// TIMEOUT model with READTIME, then clears RTS and sets DTR. Returns 1, or 0 on failure.
// When the mode text, configuration or time-outs are refused the device stays open in COM.
// NULL or a text shorter than five characters fails (after the close) without being read past
// its end.
std::int32_t OPEN_COM(const char* settings);

// Clears line errors, sends the low 8 bits of value, then busy waits 2 ms whatever happened.
// Non-zero when the byte was handed to the driver; 0 on failure (also with no port open).
std::int32_t SENDE(std::int32_t value);

// Clears line errors and reads one byte: 0 to 255, or -1 when none came within READTIME + 1 ms
// (at once when no port is open).
std::int32_t EMPFANG();

}  // namespace kordel
