// Block acquisition on the Orvat and the Palind: the recording's definition, trigger and start,
// and the transfer of header and samples into the caller's block buffer.
#include <cstring>
#include <initializer_list>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// Fetches the header as BLOCKINFO does, without its closing 0. Returns false at the first
// missing answer; what arrived stays in the header.
bool fetchHeader(unsigned char* header, std::int32_t blocks) {
    std::memset(header, 0, 16);
    SYSTEMRESET();
    int first = 0;
    int count = 0;
    if (HARD == kOrvat) {
        SendByte(114);
        header[0] = static_cast<unsigned char>(ReceiveByte());  // no answer stores 255
        first = 1;
        count = 13;
    } else {
        SendByte(2);
        DELAY(4);
        count = 8;
    }
    for (int i = first; i < first + count; ++i) {
        SendByte(1);
        const std::int32_t answer = ReceiveByte();
        if (answer < 0) {
            return false;
        }
        header[i] = static_cast<unsigned char>(answer);
    }
    const int tail = HARD == kOrvat ? 14 : 8;
    header[tail] = static_cast<unsigned char>(KANALZAHL(header));
    header[tail + 1] = static_cast<unsigned char>(blocks);
    return true;
}

}  // namespace

extern "C" {

std::int32_t KORDEL_CALL BLOCKDEF(std::int32_t count, std::int32_t channels,
                                  std::int32_t interval) {
    const BoxCall call;
    std::int32_t channelByte[4];
    std::int32_t active = 0;
    for (int k = 1; k <= 4; ++k) {
        const bool on = ((channels >> (k - 1)) & 1) != 0;
        channelByte[k - 1] = on ? k : 0;
        active += on ? 1 : 0;
    }
    const std::uint32_t stored =
        (static_cast<std::uint32_t>(interval) - static_cast<std::uint32_t>(active)) & 0xFFFFu;
    const std::int32_t countHigh = (count >> 8) & 0xFF;
    const std::int32_t countLow = count & 0xFF;
    const std::int32_t storedHigh = static_cast<std::int32_t>(stored >> 8);
    const std::int32_t storedLow = static_cast<std::int32_t>(stored & 0xFF);

    SYSTEMRESET();
    if (HARD == kOrvat) {
        SendByte(112);
        SendByte(countHigh);
        SendByte(countLow);
        for (std::int32_t b : channelByte) {
            SendByte(b);
        }
        for (std::int32_t b : {0, 0, 128, 128}) {
            SendByte(b);
        }
        SendByte(storedHigh);
        SendByte(storedLow);
        SendByte(2);
        SendByte(1);
        DELAY(2);
    } else if (HARD == kPalind) {
        SendByte(1);
        DELAY(2);
        SendByte(countHigh);
        SendByte(countLow);
        DELAY(2);
        for (std::int32_t b : channelByte) {
            SendByte(b);
        }
        DELAY(2);
        SendByte(storedHigh);
        SendByte(storedLow);
        DELAY(10);
    }
    return 0;
}

// Modes 1 to 6 on the Orvat: 115 to 120; modes 1 to 4 take the trigger value as well.
void KORDEL_CALL BLOCKTRIGGER(std::int32_t value, std::int32_t mode) {
    const BoxCall call;
    if (HARD != kOrvat || mode < 1 || mode > 6) {
        return;
    }
    SendByte(114 + mode);
    if (mode <= 4) {
        SendByte(value);
    }
}

std::int32_t KORDEL_CALL BLOCKSTART() {
    const BoxCall call;
    if (HARD == kOrvat) {
        SendByte(113);
    } else if (HARD == kPalind) {
        SYSTEMRESET();
        SendByte(10);
        DELAY(6);
        SendByte(9);
    }
    DELAY(100);
    return 0;
}

std::int32_t KORDEL_CALL BLOCKINFO(unsigned char* header, std::int32_t blocks) {
    const BoxCall call;
    if (header == nullptr || !controllerBoxSelected()) {
        return -1;
    }
    if (!fetchHeader(header, blocks)) {
        return -1;
    }
    SendByte(0);
    return HARD == kOrvat ? 15 : 8;
}

std::int32_t KORDEL_CALL BLOCKEIN(unsigned char* buffer, std::int32_t blocks) {
    const BoxCall call;
    if (buffer == nullptr || !controllerBoxSelected()) {
        return -1;
    }
    const bool orvat = HARD == kOrvat;
    const std::int32_t size = orvat ? kOrvatBufferSize : kPalindBufferSize;
    const std::int32_t headerSize = orvat ? kOrvatHeaderSize : kPalindHeaderSize;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (!fetchHeader(buffer, blocks)) {
        return -1;
    }

    // The data length: the header's product modulo 65536, capped.
    std::int32_t length =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(DATENMENGE(buffer)) & 0xFFFFu);
    const std::int32_t cap = orvat ? 30720 : 6136;
    if (length > cap) {
        length = cap;
    }

    // n + 1 answers: the last one lands right after the data. Answers beyond the buffer's end
    // are requested and read but not stored.
    for (std::int32_t i = 0; i <= length; ++i) {
        SendByte(1);
        const std::int32_t answer = ReceiveByte();
        if (answer < 0) {
            return -1;
        }
        const std::int32_t offset = headerSize + i;
        if (offset < size) {
            buffer[offset] = static_cast<unsigned char>(answer);
        }
    }
    SendByte(0);
    return length + (orvat ? 18 : 11);
}

}  // extern "C"
