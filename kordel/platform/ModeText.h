// The mode text of a settings string, parsed as BuildCommDCBA accepts it. Portable: the POSIX
// and fake backends use it; the Win32 backend calls the system's own function.
//
// Accepted forms (letters in either case, blanks around fields allowed):
//   "rate[,parity[,data[,stop[,P|X]]]]"  e.g. "2400,N,8,1", "9600,N,8,2", "19200,e,7,1.5"
//     rate: 110 150 300 600 1200 2400 4800 9600 14400 19200 38400 57600 115200 128000 256000
//           or the two-digit MODE abbreviations 11 15 30 60 12 24 48 96 19
//     parity N E O M S; data 5 to 8; stop 1, 1.5, 2; P = hardware, X = XON/XOFF handshake
//   "baud=2400 parity=N data=8 stop=1 [xon=on|off] [octs=on|off] [odsr=on|off]
//    [idsr=on|off] [dtr=on|off|hs] [rts=on|off|hs|tg] [to=on|off]" in any order, baud required
// Fields not named keep the value they had; the empty text names none and is accepted, as
// BuildCommDCBA accepts it. Anything else (a text of blanks only, too) is refused and dcb is
// left as it was.
#pragma once

#include "kordel/platform/Types.h"

namespace kordel::platform {

bool ParseModeText(const char* mode, Dcb& dcb);

}  // namespace kordel::platform
