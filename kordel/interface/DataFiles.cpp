// Block buffers on disk: the raw block file and the tab-separated table.
#include <cinttypes>
#include <cstdio>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/interface/PathCharset.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// The raw file holds the whole buffer; its size follows the type selected at the call.
std::size_t rawFileSize() {
    return HARD == kPalind ? kPalindBufferSize : kOrvatBufferSize;
}

// The table is a file format: CR LF after every line on every platform, so it is written in
// binary mode with the line ends spelt out.
constexpr const char* kLineEnd = "\r\n";

bool writeTable(std::FILE* file, const unsigned char* buffer, bool& wroteData) {
    const bool orvat = HARD == kOrvat;
    const std::int64_t headerSize = orvat ? kOrvatHeaderSize : kPalindHeaderSize;
    const std::int64_t bufferSize = orvat ? kOrvatBufferSize : kPalindBufferSize;
    const auto measurements = static_cast<std::uint16_t>(MESSUNGEN(buffer));
    const auto interval = static_cast<std::uint16_t>(ZEITINTERVALL(buffer));
    const auto channels = static_cast<std::uint16_t>(KANALZAHL(buffer));
    const auto blocks = static_cast<std::uint16_t>(BLOCKZAHL(buffer));

    for (std::int64_t b = 1; b <= blocks; ++b) {
        if (std::fputs("Zeit [ms];\t", file) < 0) {
            return false;
        }
        for (int k = 2; k <= 5; ++k) {
            if (buffer[k] != 0 && std::fprintf(file, "Kanal %d\t", buffer[k]) < 0) {
                return false;
            }
        }
        if (std::fprintf(file, "%s%s", kLineEnd, kLineEnd) < 0) {
            return false;
        }
        for (std::int64_t j = 1; j <= measurements; ++j) {
            // Computed in 64 bits: the product of two 16-bit numbers can pass 2^31.
            if (std::fprintf(file, "%" PRId64 "\t", (j - 1) * interval) < 0) {
                return false;
            }
            for (std::int64_t k = 1; k <= channels; ++k) {
                const std::int64_t offset =
                    headerSize + ((b - 1) * measurements + (j - 1)) * channels + (k - 1);
                // A header that describes more data than the buffer holds: the cell stays empty.
                const int written = offset < bufferSize ? std::fprintf(file, "%d\t", buffer[offset])
                                                        : std::fputs("\t", file);
                if (written < 0) {
                    return false;
                }
            }
            if (std::fputs(kLineEnd, file) < 0) {
                return false;
            }
            wroteData = true;
        }
    }
    return true;
}

}  // namespace

extern "C" {

std::int32_t KORDEL_CALL DATENSPEICHERN(const char* path, const unsigned char* buffer) {
    if (path == nullptr || buffer == nullptr) {
        return -1;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return -1;
    }
    // Unbuffered: the count returned is what reached the file.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::size_t written = std::fwrite(buffer, 1, rawFileSize(), file);
    std::fclose(file);
    return static_cast<std::int32_t>(written);
}

std::int32_t KORDEL_CALL DATENLADEN(const char* path, unsigned char* buffer) {
    if (path == nullptr || buffer == nullptr) {
        return -1;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    const std::size_t got = std::fread(buffer, 1, rawFileSize(), file);
    // A path that opens but cannot be read (a directory) is not a file of 0 bytes.
    const bool failed = got == 0 && std::ferror(file) != 0;
    std::fclose(file);
    return failed ? -1 : static_cast<std::int32_t>(got);
}

// Returns 1 when at least one data line was written, 0 when none, -1 when the file cannot be
// created or a write fails.
std::int32_t KORDEL_CALL TABELLESPEICHERN(char* path, const unsigned char* buffer) {
    if (path == nullptr || buffer == nullptr) {
        return -1;
    }
    kordel::box::ansiToOemInPlace(path);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return -1;
    }
    bool wroteData = false;
    const bool ok = writeTable(file, buffer, wroteData);
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        return -1;
    }
    return wroteData ? 1 : 0;
}

}  // extern "C"
