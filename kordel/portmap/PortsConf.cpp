/*
 * Reads and rewrites the port assignments in ports.conf. Both directions go through ParseLine, so
 * the reader and the writer agree on which lines are assignments. Reading collects usable entries
 * and carries trouble along as text in the result. Writing checks every assignment first, then
 * finds the real file behind any links, edits its old text line by line and hands the result to
 * ReplaceAtomically. The writing side reports failure as a message, and an empty string means
 * success.
 */
#include "kordel/portmap/PortsConf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace kordel::portmap {

namespace fs = std::filesystem;

namespace {

// Carriage return counts as a blank, so a file with CRLF line ends parses like one with plain line
// feeds.
std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool IsComPort(const std::string& name) {
    return name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '9';
}

struct Assignment {
    std::string port;  // upper case
    std::string path;  // may be empty
};

// "COMn = /path" on one line: the port name in upper case and the path, both trimmed; nullopt
// for blank lines, comments and lines without "=" or with a name that is no COM1 to COM9.
std::optional<Assignment> ParseLine(const std::string& raw) {
    const std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == '#') {
        return std::nullopt;
    }
    // Only the first "=" splits the line, so a path may hold more of them: "com2 = /dev/a=b" gives
    // COM2 and "/dev/a=b".
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
        return std::nullopt;
    }
    std::string key = TrimBlanks(line.substr(0, eq));
    for (char& c : key) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!IsComPort(key)) {
        return std::nullopt;
    }
    // "COM3=" still counts as an assignment with an empty path: the reader passes over it, while
    // the writer can replace or drop the line.
    return Assignment{key, TrimBlanks(line.substr(eq + 1))};
}

bool IsBlankOrComment(const std::string& raw) {
    const std::string line = TrimBlanks(raw);
    return line.empty() || line[0] == '#';
}

// A line as a message shows it: control characters as "?", cut after 60 characters.
std::string Shown(const std::string& line) {
    std::string shown;
    for (const char c : TrimBlanks(line)) {
        // Tested before a character is added, so a line of exactly 60 is shown whole and one of 61
        // gets the dots.
        if (shown.size() == 60) {
            return shown + "...";
        }
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return shown;
}

// What a file that is no regular file is.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "no regular file";
}

// The longest ports.conf that is read; one beyond is no ports.conf a person wrote.
constexpr std::size_t kMaxConfSize = 1 << 20;

// Reads the file's text: opened without blocking (a FIFO or a device would wait for a writer
// or a carrier) and read only when it is a regular file. False when there is nothing to read,
// with `problem` set unless the file is simply not there.
bool ReadConfText(const std::string& file, std::string& text, std::string& problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is no folder, so the file is absent just as with
        // ENOENT, and neither is reported.
        if (errno != ENOENT && errno != ENOTDIR) {
            problem = file + " cannot be read: " + std::strerror(errno);
        }
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the kind that is checked belongs to
    // the very file that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        problem = file + " cannot be read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = file + " is " + KindOf(st.st_mode) + ", not a file: it is not read";
        ::close(fd);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            problem = file + " cannot be read: " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxConfSize) {
            text.resize(kMaxConfSize);
            // The cut may fall inside a line, and half a path must not pass for a whole one.
            // "COM1=/a\nCOM2=/de" keeps only "COM1=/a\n"; text without any line feed is dropped
            // entirely.
            text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
            problem = file + " is longer than " + std::to_string(kMaxConfSize) +
                      " bytes: only its first lines are read";
            break;
        }
    }
    ::close(fd);
    // Also reached after a failed read or a cut, so the text gathered so far is still parsed while
    // problem is set.
    return true;
}

// Takes the reason from errno, so it must be called before anything else can change it.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The file a path finally names, following symbolic links (also one that names a file not
// there yet); relative link targets count from the link's folder.
fs::path FinalTarget(fs::path path, std::string& error) {
    // The limit ends a chain of links that leads back to itself.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) {
            return path;
        }
        fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            error = "cannot read the link " + path.string() + ": " + ec.message();
            return {};
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = "too many symbolic links at " + path.string();
    return {};
}

// Writes text to a new file beside target, flushes it to disk and renames it over target.
std::string ReplaceAtomically(const fs::path& target, const std::string& text, mode_t mode) {
    // The new file goes in the target's own folder because rename cannot move a file across file
    // systems.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hidden).string();
    std::string name = pattern;
    // mkstemp fills in the X's in place, so from here on name is the file really created.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return ErrnoText("cannot create a file in", target.parent_path().string());
    }
    // The first failure fills error, which skips the steps after it; the descriptor is still
    // closed and the unfinished file removed, leaving the target as it was.
    std::string error;
    std::size_t done = 0;
    while (error.empty() && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = ErrnoText("cannot write", name);
        } else {
            // A write may take only part of the text, and the next round goes on from there.
            done += static_cast<std::size_t>(n);
        }
    }
    // mkstemp creates the file for its owner alone; fchmod sets the wanted mode exactly, without
    // the umask.
    if (error.empty() && ::fchmod(fd, mode) != 0) {
        error = ErrnoText("cannot set the permissions of", name);
    }
    // The contents must be on disk before the rename, or a crash could leave the final name on a
    // file with missing data.
    if (error.empty() && ::fsync(fd) != 0) {
        error = ErrnoText("cannot flush", name);
    }
    if (::close(fd) != 0 && error.empty()) {
        error = ErrnoText("cannot close", name);
    }
    if (error.empty() && ::rename(name.c_str(), target.c_str()) != 0) {
        error = ErrnoText("cannot rename the new file to", target.string());
    }
    if (!error.empty()) {
        ::unlink(name.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced by now, so a folder that cannot be opened or flushed does not
    // turn the result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace

// Empty when neither variable has a value; the reader then returns no entries and the writer
// refuses.
std::string PortsConfPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::string(xdg) + "/kordel/ports.conf";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.config/kordel/ports.conf";
    }
    return {};
}

PortsConf ReadPortsConfFile(const std::string& file) {
    PortsConf conf;
    std::string text;
    if (file.empty() || !ReadConfText(file, text, conf.problem)) {
        return conf;
    }
    std::set<std::string> seen;
    std::istringstream in(text);
    std::string line;
    int unreadable = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto entry = ParseLine(line);
        if (!entry) {
            // Only the first bad line is quoted; the others are just counted for the ending added
            // below.
            if (!IsBlankOrComment(line) && unreadable++ == 0) {
                conf.problem = file + ", line " + std::to_string(number) +
                               " cannot be read (not COMn=/path): '" + Shown(line) + "'";
            }
            continue;
        }
        // The first line with a path wins. An empty one does not claim the port: "COM1=",
        // "COM1=/a", "COM1=/b" gives /a.
        if (!entry->path.empty() && seen.insert(entry->port).second) {
            conf.entries.push_back(PortsConfEntry{entry->port, entry->path, number});
        }
    }
    // With three bad lines the message ends in "and 2 more lines".
    if (unreadable > 1) {
        conf.problem += ", and " + std::to_string(unreadable - 1) + " more line" +
                        (unreadable > 2 ? "s" : "") + " that cannot be read";
    }
    return conf;
}

std::vector<PortsConfEntry> ReadPortsConf(const std::string& file) {
    return ReadPortsConfFile(file).entries;
}

std::string WritePortsConf(const std::string& file,
                           const std::map<std::string, std::string>& assignments) {
    if (file.empty()) {
        return "no place for ports.conf: neither XDG_CONFIG_HOME nor HOME is set";
    }
    // Keys that differ only in case fall together, and the later in map order wins: "com1" sorts
    // after "COM1".
    std::map<std::string, std::string> wanted;
    for (const auto& [port, path] : assignments) {
        std::string key = port;
        for (char& c : key) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (!IsComPort(key)) {
            return "not a port name: \"" + port + "\" (COM1 to COM9)";
        }
        // A line feed in a path would start a new line in the file and could pass for another
        // assignment.
        for (const char c : path) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                return "a device path may not hold line breaks or control characters: " + key;
            }
        }
        // ParseLine trims the path, so outer blanks would be lost when the file is read back.
        if (!path.empty() && TrimBlanks(path) != path) {
            return "a device path may not begin or end with blanks: \"" + path + "\"";
        }
        wanted[key] = path;
    }

    std::string error;
    // Renaming over a link would replace the link itself, so the file it leads to becomes the
    // target.
    const fs::path target = FinalTarget(file, error);
    if (!error.empty()) {
        return error;
    }
    std::error_code ec;
    mode_t mode = 0644;
    std::string old;
    if (struct stat st{}; ::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return target.string() + " is " + KindOf(st.st_mode) + ", not a file";
        }
        // The replacement is a new file, so the old permissions are carried over by hand; 0644
        // serves when there was none.
        mode = st.st_mode & 07777;
        std::ifstream in(target, std::ios::binary);
        if (!in) {
            return ErrnoText("cannot read", target.string());
        }
        std::stringstream text;
        text << in.rdbuf();
        old = text.str();
    } else if (errno != ENOENT) {
        return ErrnoText("cannot look at", target.string());
    } else {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            return "cannot create the folder " + target.parent_path().string() + ": " +
                   ec.message();
        }
    }

    std::string text;
    std::set<std::string> written;
    std::istringstream lines(old);
    std::string line;
    while (std::getline(lines, line)) {
        const auto entry = ParseLine(line);
        // Lines for ports not being assigned, comments and unreadable lines find no match here and
        // are copied as they stand.
        const auto assigned = entry ? wanted.find(entry->port) : wanted.end();
        if (assigned == wanted.end()) {
            text += line + "\n";
        } else if (!assigned->second.empty() && written.insert(assigned->first).second) {
            text += assigned->first + "=" + assigned->second + "\n";
        }
    }
    // Ports that had no line yet go at the end, in port order.
    for (const auto& [port, path] : wanted) {
        if (!path.empty() && written.count(port) == 0) {
            text += port + "=" + path + "\n";
        }
    }
    return ReplaceAtomically(target, text, mode);
}

}  // namespace kordel::portmap
