// Hardware selection and initialisation: HARD, the box's line settings, and the open.
#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// Opens the single port with a box's settings text (index 3 holds the port digit) and selects
// the box. Ports outside 1..9 are refused before anything is touched.
std::int32_t initBox(const char* settings, std::int32_t port, std::int32_t code) {
    if (port < 1 || port > 9)
        return 0;
    char text[24] = {};
    for (int i = 0; settings[i] != 0 && i < static_cast<int>(sizeof text) - 1; ++i)
        text[i] = settings[i];
    text[3] = static_cast<char>('0' + port);
    CLOSE_COM();
    if (OPEN_COM(text) == 0)
        return 0;
    HARD = code;
    return port;
}

}  // namespace

extern "C" {

KORDEL_API std::int32_t KORDEL_CALL SETHARD(std::int32_t type) {
    const std::int32_t previous = HARD;
    HARD = type;
    return previous;
}

KORDEL_API std::int32_t KORDEL_CALL GETHARD() {
    return HARD;
}

// The handle as an integer; backends hand out handles that fit in 32 bits.
KORDEL_API std::int32_t KORDEL_CALL GETCOM() {
    return static_cast<std::int32_t>(COM);
}

KORDEL_API std::int32_t KORDEL_CALL INIT(std::int32_t port) {
    return initBox("COM2:19200,N,8,2", port, kWobrel);
}

KORDEL_API std::int32_t KORDEL_CALL INITORVAT(std::int32_t port) {
    return initBox("COM2:19200,N,8,2", port, kOrvat);
}

KORDEL_API std::int32_t KORDEL_CALL INITDELLOMAT(std::int32_t port) {
    return initBox("COM2:19200,N,8,2", port, kDellomat);
}

KORDEL_API std::int32_t KORDEL_CALL INITQUIBRA(std::int32_t port) {
    return initBox("COM2:19200,N,8,2", port, kQuibra);
}

KORDEL_API std::int32_t KORDEL_CALL INITTRELVO(std::int32_t port) {
    return initBox("COM2:9600,N,8,2", port, kTrelvo);
}

// No range test: the port character is 48 + port (low 8 bits), so only 1..9 name a real port
// and any other number fails at the open, which has closed the port first.
KORDEL_API std::int32_t KORDEL_CALL INITPALIND(std::int32_t port) {
    char text[] = "COM1:9600,N,8,2";
    text[3] = static_cast<char>(static_cast<unsigned char>(48 + port));
    // A zero there would cut the text short; the device "COM" does not exist either way.
    if (text[3] == 0) {
        CLOSE_COM();
        return 0;
    }
    if (OPEN_COM(text) == 0)
        return 0;
    HARD = kPalind;
    return port;
}

}  // extern "C"
