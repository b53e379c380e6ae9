#include "logger/ProfileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tessaro {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// A line without its line break.
std::string_view Body(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// "[name]": the name between "[" and the last "]", without surrounding blanks.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view s = Trim(Body(line));
    if (s.empty() || s.front() != '[')
        return std::nullopt;
    auto close = s.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(s.substr(1, close - 1));
}

// "key=value": the key and the raw value text after the first "=".
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view s = Body(line);
    auto eq = s.find('=');
    if (eq == std::string_view::npos || SectionName(line))
        return false;
    key = Trim(s.substr(0, eq));
    value = s.substr(eq + 1);
    return true;
}

// The whole file, read with the system's calls (no stream that could throw). Nothing, with the
// reason in `error`, when it cannot be read; a file that does not exist reads as empty.
std::optional<std::string> ReadAll(const std::string& path, std::string& error) {
    // O_NONBLOCK: a pipe of that name must not hang the program waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::string();
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    }
    if (!error.empty()) {
        ::close(fd);
        return std::nullopt;
    }
    std::string all;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return all;
}

std::vector<std::string> SplitLines(const std::string& all) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < all.size()) {
        auto nl = all.find('\n', start);
        auto end = nl == std::string::npos ? all.size() : nl + 1;
        lines.push_back(all.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The lines [begin, end) of the first section named `section`, header included.
bool FindSection(const std::vector<std::string>& lines, std::string_view section,
                 std::size_t& begin, std::size_t& end) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        begin = i;
        end = i + 1;
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        return true;
    }
    return false;
}

// The value as the profile functions hand it back: no surrounding blanks, no enclosing quotes,
// at most maxChars characters (not cutting a UTF-8 sequence in two).
std::string Returned(std::string_view raw, std::size_t maxChars) {
    std::string_view v = Trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    if (v.size() > maxChars) {
        std::size_t cut = maxChars;
        while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80)
            --cut;
        v = v.substr(0, cut);
    }
    return std::string(v);
}

// After the rename, the folder's entry is flushed too, so that the new file survives a crash.
// Some file systems cannot flush a folder; the file itself is on the disk already.
void FlushFolder(const std::string& path) {
    int fd = ::open(std::string(FolderOf(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a write replaces: path itself or, when path is a symbolic link, the file the link
// (or chain of links) leads to, which need not exist yet. The link itself stays as it is.
std::string LinkTarget(std::string path) {
    constexpr int kMaxLinks = 40;  // as the system's own limit; a loop cannot be read anyway
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            break;  // not a link (or none the system can name)
        const std::string target(buffer, static_cast<std::size_t>(n));
        if (target.front() == '/') {
            path = target;
        } else {
            path = std::string(FolderOf(path)) + "/" + target;
        }
    }
    return path;
}

// The temporary files of a save: the file's name, ".", and the six letters and digits that
// mkstemp puts in place of "XXXXXX".
constexpr std::string_view kTemporaryPattern = ".XXXXXX";
constexpr std::size_t kTemporaryLetters = 6;

bool IsTemporaryOf(std::string_view name, std::string_view file) {
    if (name.size() != file.size() + 1 + kTemporaryLetters || !name.starts_with(file) ||
        name[file.size()] != '.') {
        return false;
    }
    for (char c : name.substr(file.size() + 1)) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

// A new temporary file beside path, locked (flock) for as long as it is open: the lock tells
// the file of a save under way from one that a killed save left behind.
int CreateTemporary(const std::string& path, std::string& tmp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        tmp = path + std::string(kTemporaryPattern);
        int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another program's start may have taken it for a stale one before the lock was held,
        // and removed it; then take a new one.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

// False when the file cannot be written; errno then says why.
bool WriteAtomically(const std::string& path, const std::string& content) {
    std::string tmp;
    int fd = CreateTemporary(path, tmp);
    if (fd < 0)
        return false;
    struct stat old {};
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
    std::size_t done = 0;
    while (failure == 0 && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // Renamed while still open and locked, so that it is never taken for a stale one.
    if (failure == 0 && std::rename(tmp.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(tmp.c_str());
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        errno = failure;
        return false;
    }
    FlushFolder(path);
    return true;
}

}  // namespace

std::string_view FolderOf(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

ProfileFile ProfileFile::Load(const std::string& path) {
    ProfileFile file(path);
    file.lines_ = SplitLines(ReadAll(path, file.error_).value_or(std::string()));
    return file;
}

void ProfileFile::RemoveStaleTemporaries(const std::string& path) {
    const std::string file = LinkTarget(path);
    const std::string folder(FolderOf(file));
    const std::string_view name = std::string_view(file).substr(file.rfind('/') + 1);
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryOf(entry->d_name, name))
            continue;
        const std::string stale = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(stale.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A save under way holds the lock on its file; a killed one left none.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(entries);
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key,
                                             std::size_t maxChars) const {
    std::size_t begin = 0, end = 0;
    if (!FindSection(lines_, section, begin, end))
        return std::nullopt;
    for (std::size_t i = begin + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValue(lines_[i], k, v) && SameName(k, key))
            return Returned(v, maxChars);
    }
    return std::nullopt;
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::vector<std::string>& lines = lines_;
    // New lines end as the file's first line does.
    const std::string_view eol = !lines.empty() && lines.front().ends_with("\r\n") ? "\r\n" : "\n";
    auto ended = [eol](std::string line) {
        line += eol;
        return line;
    };
    std::string flat(value);
    for (char& c : flat) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const std::string entry = std::string(Trim(key)) + "=" + flat;

    std::size_t begin = 0, end = 0;
    if (FindSection(lines, section, begin, end)) {
        std::size_t last = begin;  // the section's last line that is not blank
        bool replaced = false;
        for (std::size_t i = begin + 1; i < end; ++i) {
            std::string_view k, v;
            if (!replaced && KeyValue(lines[i], k, v) && SameName(k, key)) {
                // Keep this line's own line break (none on a last line without one).
                lines[i] = entry + lines[i].substr(Body(lines[i]).size());
                replaced = true;
            }
            if (!Trim(Body(lines[i])).empty())
                last = i;
        }
        if (!replaced) {
            if (!lines[last].ends_with('\n'))
                lines[last] += eol;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, ended(entry));
        }
    } else {
        if (!lines.empty() && !lines.back().ends_with('\n'))
            lines.back() += eol;
        std::string header = "[";
        header += Trim(section);
        header += ']';
        lines.push_back(ended(std::move(header)));
        lines.push_back(ended(entry));
    }
}

std::string ProfileFile::Text() const {
    std::string content;
    for (const auto& l : lines_)
        content += l;
    return content;
}

bool ProfileFile::Save() const {
    if (!Readable())
        return false;
    return WriteAtomically(LinkTarget(path_), Text());
}

std::optional<std::string> ProfileStore::Find(const std::string& path, std::string_view section,
                                              std::string_view key, std::size_t maxChars) {
    return ProfileFile::Load(path).Find(section, key, maxChars);
}

std::string ProfileStore::Read(const std::string& path, std::string_view section,
                               std::string_view key, std::size_t bufferSize) {
    if (bufferSize == 0)
        return {};
    return Find(path, section, key, bufferSize - 1).value_or(std::string());
}

bool ProfileStore::Write(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view value) {
    ProfileFile file = ProfileFile::Load(path);
    file.Set(section, key, value);
    return file.Save();
}

}  // namespace tessaro
