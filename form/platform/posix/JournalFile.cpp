// The series journal's file and local time on Linux: POSIX descriptors, localtime_r and
// tm_gmtoff.
#include "form/platform/JournalFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace tessaro::platform {

int CreateNewFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int CreateOrEmptyFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int StandardOutput() {
    return STDOUT_FILENO;
}

std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

bool TruncateTo(int fd, std::uint64_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return false;
    return ::lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

int SyncData(int fd) {
    return ::fdatasync(fd);
}

int SyncAll(int fd) {
    return ::fsync(fd);
}

void CloseFile(int fd) {
    ::close(fd);
}

std::FILE* OpenStream(const std::filesystem::path& file, const char* mode) {
    return std::fopen(file.c_str(), mode);
}

LocalTime LocalTimeAt(std::time_t seconds) {
    LocalTime local;
    if (localtime_r(&seconds, &local.fields) == nullptr)
        return LocalTime{};
    local.utcOffsetMinutes = local.fields.tm_gmtoff / 60;
    return local;
}

}  // namespace tessaro::platform
