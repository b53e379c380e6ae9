/*
 * Builds a checked list of meters from option values and meters files, then settles their port
 * names and maps them to devices. Add, AddKeys and the sections in AddFileText each fill a
 * MeterSpec of their own and put it through Check before it joins meters_, so no two entries share
 * a name or a port as given. The parsing functions return an empty string for success and
 * otherwise the reason, to which AddFileText adds file and line. Complete belongs after all the
 * parsing, because it needs to see every named port, and before MapDevices, which uses the port
 * names it gives out.
 */
#include "app/MeterList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/HidPort.h"
#include "app/MeterOption.h"
#include "app/PortOption.h"
#include "reader/protocols/Registry.h"

namespace tessaro {
namespace {

// The '\r' makes files with CRLF line ends read like others. Text of nothing but blanks becomes
// empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A name stands at the start of the meter's lines and as a field of its own: no blanks or
// control characters, and none of the characters that separate --port's parts.
std::string CheckName(const std::string& name) {
    if (name.empty())
        return "a meter's name is empty";
    // As unsigned char, bytes from 0x80 up pass, so a UTF-8 name is accepted; as a signed char
    // they would be negative and count as control characters.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7f || c == '=' || c == ',' || c == '[' || c == ']')
            return "a meter's name has no blanks, control characters, '=', ',' or brackets, "
                   "not '" +
                   name + "'";
    return {};
}

// A port name COM1 to COM9, HID1 to HID9 (where cables are read), or a device path.
std::string ParsePort(const std::string& text, bool hid, MeterSpec& spec) {
    // Works on a copy, since IsHidPortName upper-cases in place. An empty device marks a port
    // given by name, which Check and Complete test for.
    std::string name = text;
    int index = 0;
    if (hid && IsHidPortName(name, index)) {
        spec.port = name;
        spec.device.clear();
        return {};
    }
    return PortOrDevice(spec.port, spec.device)({text});
}

std::string ParseMeter(const std::string& text, MeterSpec& spec) {
    if (MeterName(spec.meter)({text}).empty())
        return {};
    // The list comes from the registry, so the message names whatever protocols are registered
    // there.
    std::string names;
    for (const auto& m : protocols::Meters())
        names += (names.empty() ? "" : ", ") + std::string(m.name);
    return "no meter named '" + text + "' (" + names + ")";
}

// The correction's a or b: a number, written as the window's fields take it.
std::string ParseNumber(const std::string& key, const std::string& text, std::string& into) {
    char* end = nullptr;
    // strtod reports a number out of range only through errno and never clears it, so an old
    // ERANGE would refuse a good number. "1e999" is refused this way, "1.5x" because the parse
    // stops before the x.
    errno = 0;
    std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        return key + " takes a number, not '" + text + "'";
    into = text;
    return {};
}

std::string AllKeys(bool correction) {
    return correction ? "meter, a, b" : "meter";
}

// A key of a meter's INI section or key line: name, port, meter, a or b.
std::string SetKey(MeterSpec& spec, const std::string& key, const std::string& value, bool hid,
                   bool& hasPort) {
    if (key == "name") {
        if (auto why = CheckName(value); !why.empty())
            return why;
        spec.name = value;
        return {};
    }
    if (key == "port") {
        // Noted apart from the spec, because both callers refuse a meter for which no port key
        // came.
        hasPort = true;
        return ParsePort(value, hid, spec);
    }
    if (key == "meter")
        return ParseMeter(value, spec);
    if (key == "a" || key == "b") {
        // Either key alone turns the correction on; the other number then keeps its default from
        // MeterSpec.
        spec.cook = true;
        return ParseNumber(key, value, key == "a" ? spec.cookA : spec.cookB);
    }
    return "unknown key '" + key + "' (name, port, meter, a, b)";
}

// A line of keys, "name=bench1,port=/dev/ttyUSB0,meter=fs9922": it starts with name= or port=.
bool IsKeyLine(const std::string& line) {
    // Tested before the short form NAME=PORT is tried: Add would read "port=COM1" as a meter named
    // "port" on COM1.
    return line.rfind("name=", 0) == 0 || line.rfind("port=", 0) == 0;
}

}  // namespace

std::string MeterList::Check(const MeterSpec& spec) const {
    // Checked before the new meter is added, so the list never grows beyond kMaxMeters.
    if (meters_.size() >= kMaxMeters)
        return "at most " + std::to_string(kMaxMeters) + " meters are read at once";
    for (const auto& other : meters_) {
        if (other.name == spec.name)
            return "the name '" + spec.name + "' is taken (" + other.origin + ")";
        // Two named ports are compared by name, otherwise the devices are. A named port has an
        // empty device, so COM1 and /dev/ttyUSB0 differ here even though the path has no COM name
        // yet.
        const bool samePort = spec.device.empty() && other.device.empty()
                                  ? spec.port == other.port
                                  : spec.device == other.device;
        if (samePort)
            return "port " + (spec.device.empty() ? spec.port : spec.device) +
                   " is read already (" + other.origin + ")";
    }
    return {};
}

std::string MeterList::Add(const std::string& value, const std::string& origin, bool correction) {
    MeterSpec spec;
    spec.origin = origin;
    std::string rest = value;
    const auto equals = value.find('=');
    if (equals != std::string::npos) {
        const std::string head = value.substr(0, equals);
        // The first '=' ends a name only if no '/' or ',' stands before it. In "bench1=COM1" the
        // name is bench1; in "COM1,meter=fs9922" the '=' belongs to a key, and in a path with an
        // '=' to the path.
        if (head.find('/') == std::string::npos && head.find(',') == std::string::npos) {
            spec.name = head;
            if (auto why = CheckName(spec.name); !why.empty())
                return why;
            rest = value.substr(equals + 1);
        }
    }
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const auto comma = rest.find(',', from);
        // After the last comma substr takes all the rest. Text without a comma, even empty text,
        // still gives one part, so parts.front() exists.
        parts.push_back(rest.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    if (auto why = ParsePort(parts.front(), hid_, spec); !why.empty())
        return why;
    std::set<std::string> keys;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        // Without an '=' eq is npos, and the whole part is the key.
        const std::string key = parts[i].substr(0, eq);
        const std::string text = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
        // insert reports false for a key that is already in the set, so a repeated key is refused
        // instead of the last one winning.
        if (!keys.insert(key).second)
            return "'" + value + "': " + key + " is given twice";
        std::string why;
        if (key == "meter" && eq != std::string::npos) {
            why = ParseMeter(text, spec);
        } else if (correction && (key == "a" || key == "b")) {
            spec.cook = true;
            why = ParseNumber(key, text, key == "a" ? spec.cookA : spec.cookB);
        } else {
            why = "'" + value + "': unknown key '" + key + "' (" + AllKeys(correction) + ")";
        }
        if (!why.empty())
            return why;
    }
    // Set before Check, so that a default name is compared with the other names too: "COM2" alone
    // becomes the meter COM2.
    if (spec.name.empty())
        spec.name = spec.device.empty() ? spec.port : spec.device;
    if (auto why = Check(spec); !why.empty())
        return "'" + value + "': " + why;
    meters_.push_back(std::move(spec));
    return {};
}

// Takes the keys in any order, with blanks around keys and values. Its reasons carry no file or
// line; AddFileText puts them in front.
std::string MeterList::AddKeys(const std::string& line, const std::string& origin) {
    MeterSpec spec;
    spec.origin = origin;
    bool hasPort = false;
    std::set<std::string> keys;
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, ',');) {
        const auto eq = part.find('=');
        if (eq == std::string::npos)
            return "KEY=VALUE expected, not '" + Trim(part) + "'";
        const std::string key = Trim(part.substr(0, eq));
        if (!keys.insert(key).second)
            return key + " is given twice";
        if (auto why = SetKey(spec, key, Trim(part.substr(eq + 1)), hid_, hasPort); !why.empty())
            return why;
    }
    // Tested after the whole line is read, since port may be its last key.
    if (!hasPort)
        return "a meter needs its port";
    if (spec.name.empty())
        spec.name = spec.device.empty() ? spec.port : spec.device;
    if (auto why = Check(spec); !why.empty())
        return why;
    meters_.push_back(std::move(spec));
    return {};
}

namespace {

// Far more than eight meters take; a longer file (or an endless one, /dev/zero) is no meters file.
constexpr std::size_t kMaxMetersFile = 64 * 1024;

// The whole text of a meters file, or why it cannot be read. A FIFO without a writer reads as
// empty instead of blocking the program; a pipe (--meters <(...)) is read to its end.
std::string ReadMetersFile(const std::string& path, std::string& text) {
    const std::string cannot = "cannot read " + path + ": ";
    const std::string tooLong =
        cannot + "longer than " + std::to_string(kMaxMetersFile) + " bytes, no meters file";
#ifdef _WIN32
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return cannot + std::strerror(errno);
    char chunk[4096];
    // The last, shorter chunk sets the stream's fail state but still has bytes, so gcount decides;
    // the next read brings none and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxMetersFile)
            return tooLong;
    }
    if (in.bad())
        return cannot + std::strerror(errno);
    return {};
#else
    // O_NONBLOCK keeps open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal from
    // becoming the program's controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return cannot + std::strerror(errno);
    std::string why;
    struct stat st {};
    // Opening a directory for reading succeeds, so it is refused here by its type, as are devices.
    // For pipes and sockets O_NONBLOCK is then taken off again, so that read waits for a slow
    // writer instead of failing with EAGAIN.
    if (::fstat(fd, &st) != 0)
        why = cannot + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = cannot + std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        why = cannot + "not a file";
    else if (!S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = cannot + std::strerror(errno);
    char chunk[4096];
    // Skipped if a check above failed. The reason is made into text before close, which could
    // change errno.
    while (why.empty()) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no error: the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = cannot + std::strerror(errno);
        else if (n == 0)
            break;
        else if (text.append(chunk, static_cast<std::size_t>(n)).size() > kMaxMetersFile)
            why = tooLong;
    }
    ::close(fd);
    return why;
#endif
}

}  // namespace

std::string MeterList::AddFile(const std::string& path) {
    std::string text;
    if (auto why = ReadMetersFile(path, text); !why.empty())
        return why;
    // The list may already hold meters from options or other files, so only growth shows that this
    // file named one.
    const std::size_t before = meters_.size();
    if (auto why = AddFileText(path, text); !why.empty())
        return why;
    if (meters_.size() == before)
        return path + ": names no meter (NAME=PORT, or a section [NAME] with port = PORT)";
    return {};
}

std::string MeterList::AddFileText(const std::string& path, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The INI section being read: its meter, the line of its header and the keys it gave.
    bool inSection = false;
    MeterSpec section;
    int sectionLine = 0;
    bool sectionHasPort = false;
    std::set<std::string> sectionKeys;
    auto at = [&path](int n) { return path + ":" + std::to_string(n); };
    // Closes the open section and adds its meter. It runs at the next header and at the end of the
    // text, because only then are all the keys known; its messages therefore point to the header's
    // line.
    auto endSection = [&]() -> std::string {
        if (!inSection)
            return {};
        inSection = false;
        if (!sectionHasPort)
            return at(sectionLine) + ": [" + section.name + "] has no port";
        // The section's name is the meter's unless a key name gave another.
        if (auto why = CheckName(section.name); !why.empty())
            return at(sectionLine) + ": " + why;
        if (auto why = Check(section); !why.empty())
            return at(sectionLine) + ": " + why;
        // A copy, since the next header fills the same variable anew.
        meters_.push_back(section);
        return {};
    };
    while (std::getline(in, line)) {
        // Blank lines and comments count too, so the number matches what an editor shows.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (auto why = endSection(); !why.empty())
                return why;
            // Also refuses a lone "[", so at least two characters are left for the substr below:
            // "[ bench1 ]" gives "bench1".
            if (line.back() != ']')
                return at(number) + ": a section header [NAME] expected, not '" + line + "'";
            // Starts from a fresh spec, so that nothing carries over from the section before.
            section = MeterSpec{};
            section.name = Trim(line.substr(1, line.size() - 2));
            section.origin = at(number);
            inSection = true;
            sectionLine = number;
            sectionHasPort = false;
            sectionKeys.clear();
            continue;
        }
        // Once a header has come, every later line that is not a header is a key of a section.
        // One-line meters therefore stand before the first section.
        if (!inSection && IsKeyLine(line)) {
            if (auto why = AddKeys(line, at(number)); !why.empty())
                return at(number) + ": " + why;
            continue;
        }
        if (!inSection) {
            if (auto why = Add(line, at(number), true); !why.empty())
                return at(number) + ": " + why;
            continue;
        }
        // Splits at the first '=', so a value may hold further ones.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return at(number) + ": KEY = VALUE expected, not '" + line + "'";
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (!sectionKeys.insert(key).second)
            return at(number) + ": " + key + " is given twice in [" + section.name + "]";
        std::string why = SetKey(section, key, value, hid_, sectionHasPort);
        if (!why.empty())
            return at(number) + ": " + why;
    }
    // No header follows the last section, so it is closed here; without this its meter would be
    // lost.
    return endSection();
}

// The function returned holds a pointer to this list, so the list must stay alive and in place as
// long as the option parser may call it.
cli::Take MeterList::PortTake() {
    return [this](const std::vector<std::string>& values) {
        return Add(values.at(0), "--port " + values.at(0));
    };
}

cli::Take MeterList::FileTake() {
    return [this](const std::vector<std::string>& values) { return AddFile(values.at(0)); };
}

// Gives each meter the common settings it did not set itself, and each device path a COM name. A
// meter with its own a or b keeps both of its numbers: the common pair is not mixed in.
void MeterList::Complete(const std::string& meter, bool cook, const std::string& cookA,
                         const std::string& cookB) {
    // Gathers the ports given by name first, wherever they stand in the list, so that no device is
    // given one of them.
    std::set<std::string> named;
    for (const auto& spec : meters_)
        if (spec.device.empty())
            named.insert(spec.port);
    char next = '1';
    for (auto& spec : meters_) {
        if (spec.meter.empty())
            spec.meter = meter;
        if (!spec.cook && cook) {
            spec.cook = true;
            spec.cookA = cookA;
            spec.cookB = cookB;
        }
        if (spec.device.empty())
            continue;
        // A single device has no other port to avoid and gets COM1.
        if (meters_.size() == 1) {
            spec.port = "COM1";
            continue;
        }
        // Takes the next free number: with COM1, /dev/ttyUSB0 and COM2 in the list the path
        // becomes COM3, and a second path COM4. next does not go back, as the lower numbers are
        // taken.
        while (named.count(std::string("COM") + next))
            ++next;
        spec.port = std::string("COM") + next;
        named.insert(spec.port);
    }
}

// Stops at the first failure; the meters before it stay mapped. The reason comes from errno, so
// nothing may come between the failed call and strerror that could change it.
bool MeterList::MapDevices(std::string& why) const {
    for (const auto& spec : meters_) {
        if (!MapPortToDevice(spec.port, spec.device)) {
            why = "cannot map " + spec.port + " to " + spec.device + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace tessaro
