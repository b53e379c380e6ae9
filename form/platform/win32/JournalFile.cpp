// The series journal's file and local time on Windows: descriptors of the C runtime, opened
// by the path's own wide characters in binary mode and not inherited, _commit for the flush,
// and localtime_s with the offset from UTC as the difference of the local and UTC fields.
#include "form/platform/JournalFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>

namespace tessaro::platform {
namespace {

int Open(const std::filesystem::path& file, int flags) {
    return ::_wopen(file.c_str(), flags | _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

// Seconds since 1970-01-01 of broken-down fields, read as UTC.
long long FieldSeconds(const std::tm& fields) {
    using namespace std::chrono;
    const sys_days date =
        year_month_day(year(fields.tm_year + 1900), month(static_cast<unsigned>(fields.tm_mon + 1)),
                       day(static_cast<unsigned>(fields.tm_mday)));
    return static_cast<long long>(date.time_since_epoch().count()) * 86400 +
           fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

}  // namespace

int CreateNewFile(const std::filesystem::path& file) {
    return Open(file, _O_EXCL);
}

int CreateOrEmptyFile(const std::filesystem::path& file) {
    return Open(file, _O_TRUNC);
}

int StandardOutput() {
    // The journal's lines end in CR LF already: text mode would make that CR CR LF.
    std::fflush(stdout);
    ::_setmode(1, _O_BINARY);
    return 1;
}

std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size) {
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
    return ::_write(fd, data, count);
}

bool TruncateTo(int fd, std::uint64_t size) {
    const errno_t error = ::_chsize_s(fd, static_cast<long long>(size));
    if (error != 0) {
        errno = error;
        return false;
    }
    return ::_lseeki64(fd, static_cast<long long>(size), SEEK_SET) >= 0;
}

int SyncData(int fd) {
    return ::_commit(fd);
}

int SyncAll(int fd) {
    return ::_commit(fd);
}

void CloseFile(int fd) {
    ::_close(fd);
}

std::FILE* OpenStream(const std::filesystem::path& file, const char* mode) {
    std::wstring wide;
    for (const char* c = mode; *c != '\0'; ++c)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return ::_wfopen(file.c_str(), wide.c_str());
}

LocalTime LocalTimeAt(std::time_t seconds) {
    LocalTime local;
    std::tm utc{};
    if (::localtime_s(&local.fields, &seconds) != 0 || ::gmtime_s(&utc, &seconds) != 0)
        return LocalTime{};
    local.utcOffsetMinutes =
        static_cast<long>((FieldSeconds(local.fields) - FieldSeconds(utc)) / 60);
    return local;
}

}  // namespace tessaro::platform
