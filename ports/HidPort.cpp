#include "ports/HidPort.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "kordel/portmap/DevicePath.h"
#include "reader/protocols/SerialSettings.h"

namespace tessaro::ports {
namespace {

constexpr int kReadTimeoutMs = 100;  // KORDEL's read time-out, which the program never changes

struct Mode {
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
};

// The mode text of a settings text ("COM1:19200,O,7,1": from the sixth character on, as the
// library takes it): its rate, parity letter and data bits. baud 0 when it names no rate.
Mode ModeOf(const std::string& settings) {
    Mode mode;
    std::size_t i = 5;
    for (; i < settings.size() && std::isdigit(static_cast<unsigned char>(settings[i])) != 0; ++i) {
        if (mode.baud > 10000000)
            return {};
        mode.baud = mode.baud * 10 + (settings[i] - '0');
    }
    if (i + 1 < settings.size() && settings[i] == ',') {
        mode.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(settings[i + 1])));
        if (i + 3 < settings.size() && settings[i + 2] == ',' && settings[i + 3] == '7')
            mode.dataBits = 7;
    }
    return mode;
}

// A 7-bit character with the cable's eighth bit: the character, or, when its parity is wrong,
// the character with bit 7 set.
int SevenBit(int byte, char parity) {
    // With no parity the eighth bit is the stop bit's, whatever it holds.
    const bool hasParity = std::string_view("OEMS").find(parity) != std::string_view::npos;
    const bool ok = !hasParity || protocols::ParityBitRight(static_cast<unsigned>(byte), parity);
    return ok ? (byte & 0x7F) : (byte | 0x80);
}

}  // namespace

std::string HidCableOf(const std::string& settings) {
    std::string name = settings.substr(0, 4);
    int index = 0;
    if (IsHidPortName(name, index))
        return name;
    if (const auto mapping = kordel::portmap::MapComPort(name.c_str())) {
        std::string path = mapping->path;
        if (IsHidPortName(path, index))
            return path;
    }
    return {};
}

std::vector<ComMapping> ComPortsOfCable(const std::string& cable) {
    std::vector<ComMapping> com;
    for (char n = '1'; n <= '9'; ++n) {
        const std::string port = std::string("COM") + n;
        const auto mapping = kordel::portmap::MapComPort(port.c_str());
        std::string path = mapping ? mapping->path : "";
        int index = 0;
        if (mapping && IsHidPortName(path, index) && path == cable)
            com.push_back({mapping->port, mapping->path, mapping->Origin()});
    }
    return com;
}

std::string DescribeCable(std::size_t index, const HidCableEntry& cable) {
    const std::string name = "HID" + std::to_string(index + 1);
    std::string line = name + "  " + cable.path + "  " + cable.product + "  HID serial cable" +
                       (cable.chip.empty() ? "" : ", " + cable.chip);
    const auto com = ComPortsOfCable(name);
    for (std::size_t i = 0; i < com.size(); ++i)
        line += (i == 0 ? "  (" : "; ") + com[i].port + " by " + com[i].origin +
                (i + 1 == com.size() ? ")" : "");
    return line;
}

HidPortKordel::HidPortKordel(KordelFunctions& clock, HidCables cables)
    : clock_(clock), cables_(std::move(cables)) {}

int HidPortKordel::OPENCOM(const std::string& settings) {
    return Open(settings.substr(0, 4), settings);
}

int HidPortKordel::Open(const std::string& cable, const std::string& settings) {
    source_.reset();
    error_.clear();
    std::string name = cable;
    int index = 0;
    const std::string port = settings.substr(0, 4);
    const std::string prefix = port == name ? name : port + " (" + name;
    auto fail = [&](const std::string& where, const std::string& why) {
        error_ = where + ": " + why;
        return 0;
    };
    if (!IsHidPortName(name, index))
        return fail(prefix + (port == name ? "" : ")"), "not a USB HID cable's name");
    const Mode mode = ModeOf(settings);
    if (mode.baud <= 0)
        return fail(prefix + (port == name ? "" : ")"), "no baud rate in \"" + settings + "\"");
    std::vector<HidCableEntry> plugged;
    if (cables_.list)
        plugged = cables_.list();
    if (static_cast<std::size_t>(index) >= plugged.size()) {
        std::string names;
        for (std::size_t i = 0; i < plugged.size(); ++i)
            names += (i == 0 ? "" : ", ") + ("HID" + std::to_string(i + 1));
        return fail(prefix + (port == name ? "" : ")"),
                    "not found: no USB HID cable " + name + " is plugged in (" +
                        (plugged.empty() ? std::string("none is") : names + " only") + ")");
    }
    const HidCableEntry& entry = plugged[static_cast<std::size_t>(index)];
    const std::string where = port == name ? name + " (" + entry.path + ")"
                                           : port + " (" + name + ", " + entry.path + ")";
    std::string why;
    source_ = cables_.open ? cables_.open(entry.path, mode.baud, why) : nullptr;
    if (!source_)
        return fail(where, why.empty() ? "cannot be opened" : why);
    name_ = where;
    parity_ = mode.parity;
    dataBits_ = mode.dataBits;
    return 1;
}

int HidPortKordel::READBYTE() {
    if (!source_)
        return -1;
    const int byte = source_->ReadByte(kReadTimeoutMs);
    if (byte < 0 || dataBits_ != 7)
        return byte;
    return SevenBit(byte, parity_);
}

void HidPortKordel::CLOSECOM() {
    source_.reset();
    error_.clear();
}

const std::string& HidPortKordel::Error() const {
    if (source_ && source_->Gone()) {
        const std::string why = source_->Why();
        gone_ = name_ + ": device gone: the cable was unplugged" +
                (why.empty() ? "" : " (" + why + ")") + "; it is read again once it is back";
        return gone_;
    }
    return error_;
}

CableOrSerialKordel::CableOrSerialKordel(KordelFunctions& library, HidCables cables)
    : library_(library), cable_(library, std::move(cables)) {}

int CableOrSerialKordel::OPENCOM(const std::string& settings) {
    const std::string cable = HidCableOf(settings);
    if (cable.empty()) {
        if (throughCable_)
            cable_.CLOSECOM();
        throughCable_ = false;
        return library_.OPENCOM(settings);
    }
    if (!throughCable_)
        library_.CLOSECOM();  // as an open closes the port that is open
    throughCable_ = true;
    return cable_.Open(cable, settings);
}

int CableOrSerialKordel::READBYTE() {
    return throughCable_ ? cable_.READBYTE() : library_.READBYTE();
}

void CableOrSerialKordel::CLOSECOM() {
    if (throughCable_)
        cable_.CLOSECOM();
    else
        library_.CLOSECOM();
}

std::string CableOrSerialKordel::LastErrorText() {
    return throughCable_ ? cable_.LastErrorText() : library_.LastErrorText();
}

int CableOrSerialKordel::SENDSTRING(const std::string& text) {
    return throughCable_ ? cable_.SENDSTRING(text) : library_.SENDSTRING(text);
}

}  // namespace tessaro::ports
