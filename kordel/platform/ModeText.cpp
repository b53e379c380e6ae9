#include "kordel/platform/ModeText.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordel::platform {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<std::uint32_t> Rate(std::string_view text) {
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // The two-digit abbreviations of the MODE command.
    switch (value) {
        case 11:
            return 110;
        case 15:
            return 150;
        case 30:
            return 300;
        case 60:
            return 600;
        case 12:
            return 1200;
        case 24:
            return 2400;
        case 48:
            return 4800;
        case 96:
            return 9600;
        case 19:
            return 19200;
        default:
            break;
    }
    static constexpr std::uint32_t kStandard[] = {110,   150,   300,    600,    1200,
                                                  2400,  4800,  9600,   14400,  19200,
                                                  38400, 57600, 115200, 128000, 256000};
    for (std::uint32_t rate : kStandard) {
        if (rate == value) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> ParityCode(std::string_view text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    switch (std::tolower(static_cast<unsigned char>(text[0]))) {
        case 'n':
            return kNoParity;
        case 'o':
            return kOddParity;
        case 'e':
            return kEvenParity;
        case 'm':
            return kMarkParity;
        case 's':
            return kSpaceParity;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint8_t> DataBits(std::string_view text) {
    if (text.size() != 1 || text[0] < '5' || text[0] > '8') {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(text[0] - '0');
}

std::optional<std::uint8_t> StopCode(std::string_view text) {
    if (text == "1") {
        return kOneStopBit;
    }
    if (text == "1.5") {
        return kOne5StopBits;
    }
    if (text == "2") {
        return kTwoStopBits;
    }
    return std::nullopt;
}

void SetParity(Dcb& dcb, std::uint8_t parity) {
    dcb.Parity = parity;
    dcb.fParity = parity != kNoParity ? 1 : 0;
}

// "2400,N,8,1" with an optional fifth field P (hardware) or X (XON/XOFF) handshake.
bool ParseCommaForm(std::string_view mode, Dcb& dcb) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto comma = mode.find(',');
        fields.push_back(Trim(mode.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        mode.remove_prefix(comma + 1);
    }
    if (fields.size() < 4 || fields.size() > 5) {
        return false;
    }
    const auto rate = Rate(fields[0]);
    const auto parity = ParityCode(fields[1]);
    const auto data = DataBits(fields[2]);
    const auto stop = StopCode(fields[3]);
    if (!rate || !parity || !data || !stop) {
        return false;
    }
    std::string handshake = fields.size() == 5 ? Lower(fields[4]) : std::string();
    if (!handshake.empty() && handshake != "p" && handshake != "x") {
        return false;
    }
    Dcb out = dcb;
    out.BaudRate = *rate;
    SetParity(out, *parity);
    out.ByteSize = *data;
    out.StopBits = *stop;
    out.fOutX = out.fInX = handshake == "x" ? 1 : 0;
    out.fOutxCtsFlow = out.fOutxDsrFlow = handshake == "p" ? 1 : 0;
    if (handshake == "p") {
        out.fDtrControl = kDtrControlHandshake;
        out.fRtsControl = kRtsControlHandshake;
    }
    dcb = out;
    return true;
}

std::optional<bool> OnOff(std::string_view value) {
    const std::string v = Lower(value);
    if (v == "on") {
        return true;
    }
    if (v == "off") {
        return false;
    }
    return std::nullopt;
}

// "baud=2400 parity=N data=8 stop=1" and the further keywords, blank separated, any order.
bool ParseKeywordForm(std::string_view mode, Dcb& dcb) {
    Dcb out = dcb;
    bool sawBaud = false;
    mode = Trim(mode);
    while (!mode.empty()) {
        const auto end = mode.find_first_of(" \t");
        const std::string_view item = mode.substr(0, end);
        mode = end == std::string_view::npos ? std::string_view() : Trim(mode.substr(end));
        const auto eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            return false;
        }
        const std::string key = Lower(item.substr(0, eq));
        const std::string_view value = item.substr(eq + 1);
        if (key == "baud") {
            const auto rate = Rate(value);
            if (!rate) {
                return false;
            }
            out.BaudRate = *rate;
            sawBaud = true;
        } else if (key == "parity") {
            const auto parity = ParityCode(value);
            if (!parity) {
                return false;
            }
            SetParity(out, *parity);
        } else if (key == "data") {
            const auto data = DataBits(value);
            if (!data) {
                return false;
            }
            out.ByteSize = *data;
        } else if (key == "stop") {
            const auto stop = StopCode(value);
            if (!stop) {
                return false;
            }
            out.StopBits = *stop;
        } else if (key == "dtr") {
            const std::string v = Lower(value);
            if (v == "hs") {
                out.fDtrControl = kDtrControlHandshake;
            } else if (const auto on = OnOff(v)) {
                out.fDtrControl = *on ? kDtrControlEnable : kDtrControlDisable;
            } else {
                return false;
            }
        } else if (key == "rts") {
            const std::string v = Lower(value);
            if (v == "hs") {
                out.fRtsControl = kRtsControlHandshake;
            } else if (v == "tg") {
                out.fRtsControl = kRtsControlToggle;
            } else if (const auto on = OnOff(v)) {
                out.fRtsControl = *on ? kRtsControlEnable : kRtsControlDisable;
            } else {
                return false;
            }
        } else {
            const auto on = OnOff(value);
            if (!on) {
                return false;
            }
            const std::uint8_t bit = *on ? 1 : 0;
            if (key == "xon") {
                out.fOutX = out.fInX = bit;
            } else if (key == "octs") {
                out.fOutxCtsFlow = bit;
            } else if (key == "odsr") {
                out.fOutxDsrFlow = bit;
            } else if (key == "idsr") {
                out.fDsrSensitivity = bit;
            } else if (key != "to") {  // "to" (infinite time-out) has no field here
                return false;
            }
        }
    }
    if (!sawBaud) {
        return false;
    }
    dcb = out;
    return true;
}

}  // namespace

bool ParseModeText(const char* mode, Dcb& dcb) {
    if (mode == nullptr) {
        return false;
    }
    // An empty text names no field, so every field keeps its value ("COM1:").
    if (*mode == '\0') {
        return true;
    }
    const std::string_view text = Trim(mode);
    if (text.find('=') != std::string_view::npos) {
        return ParseKeywordForm(text, dcb);
    }
    return ParseCommaForm(text, dcb);
}

}  // namespace kordel::platform
