// FINDHARD: the search of COM1 to COM8 for a box, probe by probe.
#include <cstdio>
#include <iterator>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/ExportGuard.h"

namespace {

using namespace kordel;
using namespace kordel::box;

constexpr const char* kFast = ":19200,N,8,2";
constexpr const char* kSlow = ":9600,N,8,2";

// The six probes of a port, in order: settings, the first byte (followed by a 10 ms pause
// except in probe 1) and the last byte.
struct Probe {
    const char* settings;
    int first;  // -1 when the probe sends a single byte
    int last;
};

constexpr Probe kProbes[] = {
    {kFast, 0, 1},    // 1: Orvat (10) or Dellomat (200..209); no pause between the two bytes
    {kFast, -1, 13},  // 2: Quibra (33)
    {kSlow, 0, 13},   // 3: Palind (1)
    {kSlow, 0, 1},    // 4: Trelvo at 9600 (20)
    {kFast, 0, 1},    // 5: Trelvo at 19200 (20)
    {kFast, 0, 211},  // 6: Wobrel (any answer above 0)
};

constexpr int kNotOpened = -2;

// One probe: open the port anew, send the bytes, read one answer. Returns the answer (or -1),
// or kNotOpened.
int runProbe(const char* portName, int index) {
    const Probe& probe = kProbes[index];
    char settings[32];
    std::snprintf(settings, sizeof settings, "%s%s", portName, probe.settings);
    if (OpenPort(settings) == 0) {
        return kNotOpened;
    }
    if (probe.first >= 0) {
        SendByte(probe.first);
        if (index != 0) {
            DELAY(10);
        }
    }
    SendByte(probe.last);
    return ReceiveByte();
}

// The type an answer identifies in a probe, 0 for none.
std::int32_t identify(int index, int answer) {
    switch (index) {
        case 0:
            if (answer == 10) {
                return kOrvat;
            }
            if (answer >= 200 && answer <= 209) {
                return kDellomat;
            }
            return 0;
        case 1:
            return answer == 33 ? kQuibra : 0;
        case 2:
            return answer == 1 ? kPalind : 0;
        case 3:
        case 4:
            return answer == 20 ? kTrelvo : 0;
        default:
            return answer > 0 ? kWobrel : 0;
    }
}

const char* boxName(std::int32_t type) {
    switch (type) {
        case kOrvat:
            return "Orvat";
        case kDellomat:
            return "Dellomat";
        case kQuibra:
            return "Quibra";
        case kPalind:
            return "Palind";
        case kTrelvo:
            return "Trelvo";
        default:
            return "Wobrel";
    }
}

// The steps after a hit; their order differs by type.
std::int32_t selectFound(std::int32_t type, const char* portName, bool show) {
    char text[64];
    std::snprintf(text, sizeof text, "Gefundene Hardware: \n%s an %s", boxName(type), portName);
    switch (type) {
        case kOrvat:
        case kDellomat:
        case kQuibra:
            HARD = type;
            DEZAUS(0);
            if (show) {
                MES(text);
            }
            return HARD;
        case kPalind:
        case kTrelvo:
            if (show) {
                MES(text);
            }
            HARD = type;
            return HARD;
        default:
            if (show) {
                MES(text);
            }
            HARD = kWobrel;
            DEZAUS(0);
            return kWobrel;
    }
}

std::int32_t search(bool show) {
    HARD = kSimulation;
    char portName[] = "COM1";
    for (int n = 1; n <= 8; ++n) {
        portName[3] = static_cast<char>('0' + n);
        for (int index = 0; index < static_cast<int>(std::size(kProbes)); ++index) {
            const int answer = runProbe(portName, index);
            if (answer == kNotOpened) {
                break;  // the remaining probes of this port are skipped
            }
            const std::int32_t type = identify(index, answer);
            if (type != 0) {
                return selectFound(type, portName, show);
            }
        }
    }
    ClosePort();
    if (show) {
        MES("Keine Hardware gefunden: Simulation");
    }
    return 0;
}

}  // namespace

extern "C" int32_t KORDEL_CALL FINDHARD(int32_t show) {
    const BoxCall call;
    return Guarded<std::int32_t>(0, [&] { return search(show != 0); });
}
