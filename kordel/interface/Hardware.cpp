// Hardware selection and initialisation: HARD, the box's line settings, and the open.
#include <cstring>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/ExportGuard.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// Opens the single port with a box's settings text, the port digit at index 3, and selects the
// box. Ports outside 1..9 are refused before anything is touched.
std::int32_t initBox(const char* settings, std::int32_t port, std::int32_t code) {
    if (port < 1 || port > 9) {
        return 0;
    }
    char text[24] = {};
    std::strncpy(text, settings, sizeof text - 1);
    text[3] = static_cast<char>('0' + port);
    return Guarded<std::int32_t>(0, [&] {
        ClosePort();
        if (OpenPort(text) == 0) {
            return 0;
        }
        HARD = code;
        return port;
    });
}

}  // namespace

extern "C" {

int32_t KORDEL_CALL SETHARD(int32_t type) {
    return HARD.exchange(type);
}

int32_t KORDEL_CALL GETHARD(void) {
    return HARD;
}

// The handle as an integer; the serial devices hand out handles that fit in 32 bits.
int32_t KORDEL_CALL GETCOM(void) {
    return static_cast<std::int32_t>(Port::Single().Handle());
}

int32_t KORDEL_CALL INIT(int32_t port) {
    const BoxCall call;
    return initBox("COM2:19200,N,8,2", port, kWobrel);
}

int32_t KORDEL_CALL INITORVAT(int32_t port) {
    const BoxCall call;
    return initBox("COM2:19200,N,8,2", port, kOrvat);
}

int32_t KORDEL_CALL INITDELLOMAT(int32_t port) {
    const BoxCall call;
    return initBox("COM2:19200,N,8,2", port, kDellomat);
}

int32_t KORDEL_CALL INITQUIBRA(int32_t port) {
    const BoxCall call;
    return initBox("COM2:19200,N,8,2", port, kQuibra);
}

int32_t KORDEL_CALL INITTRELVO(int32_t port) {
    const BoxCall call;
    return initBox("COM2:9600,N,8,2", port, kTrelvo);
}

// No range test and no close of its own: the port character is 48 + port (low 8 bits), so
// only 1..9 name a real port, and any other number fails at the open, which has closed the
// port first.
int32_t KORDEL_CALL INITPALIND(int32_t port) {
    const BoxCall call;
    char text[] = "COM1:9600,N,8,2";
    text[3] = static_cast<char>(static_cast<unsigned char>(48 + port));
    return Guarded<std::int32_t>(0, [&] {
        // A zero there would cut the text short; the device "COM" does not exist either way.
        if (text[3] == 0) {
            ClosePort();
            return 0;
        }
        if (OpenPort(text) == 0) {
            return 0;
        }
        HARD = kPalind;
        return port;
    });
}

}  // extern "C"
