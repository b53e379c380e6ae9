#include "app/HidPort.h"

#include <cctype>
#include <utility>

namespace tessaro {
namespace {

constexpr int kReadTimeoutMs = 100;  // KORDEL's read time-out, which the program never changes

// The baud rate of a settings text: the digits after the ':' ("COM1:19200,O,7,1" gives 19200);
// 0 when there are none.
int BaudOf(const std::string& settings) {
    const auto colon = settings.find(':');
    int baud = 0;
    for (std::size_t i = colon == std::string::npos ? settings.size() : colon + 1;
         i < settings.size() && std::isdigit(static_cast<unsigned char>(settings[i])) != 0; ++i) {
        if (baud > 10000000)
            return 0;
        baud = baud * 10 + (settings[i] - '0');
    }
    return baud;
}

}  // namespace

HidPortKordel::HidPortKordel(KordelFunctions& clock, OpenByteSource open)
    : clock_(clock), open_(std::move(open)) {}

int HidPortKordel::OPENCOM(const std::string& settings) {
    source_.reset();
    error_.clear();
    const int baud = BaudOf(settings);
    if (baud <= 0) {
        error_ = "no baud rate in \"" + settings + "\"";
        return 0;
    }
    source_ = open_(baud, error_);
    return source_ ? 1 : 0;
}

int HidPortKordel::READBYTE() {
    return source_ ? source_->ReadByte(kReadTimeoutMs) : -1;
}

void HidPortKordel::CLOSECOM() {
    source_.reset();
}

bool IsHidPortName(std::string& name, int& index) {
    std::string upper = name;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() != 4 || upper.compare(0, 3, "HID") != 0 || upper[3] < '1' || upper[3] > '9')
        return false;
    name = upper;
    index = upper[3] - '1';
    return true;
}

}  // namespace tessaro
