// Program download to the controller boxes and the start of the downloaded program.
#include <cstdio>
#include <vector>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/ExportGuard.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// The boxes address their memory with 16 bits (RAMAUS, RAMEIN): no program they take is longer
// than 64 KiB.
constexpr std::size_t kLargestProgram = 65536;

// The whole program file, read before anything is sent: a path that opens but cannot be read
// (a directory) fails like one that cannot be opened, with nothing sent; so does a file longer
// than any box takes, which is read no further than that (an endless one, /dev/zero or a FIFO,
// included).
bool readProgram(const char* path, std::vector<unsigned char>& program) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char chunk[4096];
    std::size_t got = 0;
    bool tooLong = false;
    while (!tooLong && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        program.insert(program.end(), chunk, chunk + got);
        tooLong = program.size() > kLargestProgram;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && !tooLong;
}

// Per program byte: one answer read and ignored, then 1 and the byte. A silent box slows the
// download to one byte per read time-out but does not stop it.
std::int32_t download(const std::vector<unsigned char>& program) {
    const BoxCall call;
    SYSTEMRESET();
    if (HARD == kOrvat) {
        SendByte(96);
        SendByte(1);
        SendByte(0);
    } else if (HARD == kPalind) {
        SendByte(5);
        DELAY(4);
    }
    for (unsigned char byte : program) {
        ReceiveByte();
        SendByte(1);
        SendByte(byte);
    }
    ReceiveByte();
    SendByte(0);
    return program.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(program.size());
}

}  // namespace

extern "C" {

// Returns the number of program bytes sent (a non-negative value), -1 when the file cannot be
// opened or read, or is longer than any box takes.
std::int32_t KORDEL_CALL PROLADEN(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    return Guarded<std::int32_t>(-1, [&] {
        std::vector<unsigned char> program;
        if (!readProgram(path, program)) {
            return -1;
        }
        return download(program);
    });
}

std::int32_t KORDEL_CALL PROSTART() {
    const BoxCall call;
    if (HARD == kOrvat) {
        SendByte(97);
        SendByte(129);
        return SendByte(0);
    }
    if (HARD == kPalind) {
        const std::int32_t result = SendByte(6);
        DELAY(4);
        return result;
    }
    return -1;
}

}  // extern "C"
