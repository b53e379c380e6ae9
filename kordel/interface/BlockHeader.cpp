// Numbers read out of a block header; nothing is sent.
#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

extern "C" {

std::int32_t KORDEL_CALL MESSUNGEN(const unsigned char* header) {
    if (header == nullptr) {
        return -1;
    }
    return header[0] * 256 + header[1];
}

std::int32_t KORDEL_CALL KANALZAHL(const unsigned char* header) {
    if (header == nullptr) {
        return -1;
    }
    std::int32_t active = 0;
    for (int i = 2; i <= 5; ++i) {
        active += header[i] != 0 ? 1 : 0;
    }
    return active;
}

// The stored interval lies at bytes 10 and 11 (Orvat) or 6 and 7 (Palind); it holds the
// interval minus the channel count, which is added back.
std::int32_t KORDEL_CALL ZEITINTERVALL(const unsigned char* header) {
    if (header == nullptr) {
        return -1;
    }
    int at = 0;
    if (kordel::HARD == kordel::box::kOrvat) {
        at = 10;
    } else if (kordel::HARD == kordel::box::kPalind) {
        at = 6;
    } else {
        return 0;
    }
    const std::int32_t stored = header[at] * 256 + header[at + 1];
    return (KANALZAHL(header) + stored) & 0xFFFF;
}

std::int32_t KORDEL_CALL BLOCKZAHL(const unsigned char* header) {
    if (header == nullptr) {
        return -1;
    }
    if (kordel::HARD == kordel::box::kOrvat) {
        return header[15];
    }
    if (kordel::HARD == kordel::box::kPalind) {
        return header[9];
    }
    return 0;
}

std::int32_t KORDEL_CALL DATENMENGE(const unsigned char* header) {
    if (header == nullptr) {
        return -1;
    }
    return MESSUNGEN(header) * KANALZAHL(header) * BLOCKZAHL(header);
}

}  // extern "C"
