// The platform's part of the series journal (form/SeriesJournal.cpp), of the outbox's writes
// (publish/Outbox.cpp) and of the CSV export (form/SeriesCsv.cpp): making, writing, cutting,
// flushing and closing the journal's file, a stream on a path, and the local time with its
// offset from UTC. One file per platform implements it, chosen by form/CMakeLists.txt:
// platform/posix/ (open, write, ftruncate, fdatasync, localtime_r) and platform/win32/ (_wopen,
// _write, _chsize_s, _commit, localtime_s).
//
// The files are descriptors of the C runtime, opened for writing in binary mode and not
// inherited by child processes. A call that fails returns -1 (or false, or null) with the
// reason in errno, as the POSIX calls do.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace tessaro::platform {

// A new file for writing; -1 with errno EEXIST when the name is taken.
int CreateNewFile(const std::filesystem::path& file);
// The file for writing, created, or emptied when it exists.
int CreateOrEmptyFile(const std::filesystem::path& file);
// The descriptor of standard output, writing the bytes as given (no line-end translation).
int StandardOutput();

// Writes up to `size` bytes at the file's position: the count written, or -1.
std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size);
// Writes the whole text at the file's position, writing on after a signal (EINTR): 0, or the
// reason it stopped (ENOSPC for a write that took nothing), with `done` the bytes written.
inline int WriteWhole(int fd, std::string_view text, std::size_t& done) {
    done = 0;
    while (done < text.size()) {
        const std::ptrdiff_t n = WriteSome(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? errno : ENOSPC;
    }
    return 0;
}
// Cuts the file to `size` bytes and puts its position there.
bool TruncateTo(int fd, std::uint64_t size);
// Flushes the file's data to the disk (fdatasync): 0, or -1 (a pipe or a terminal fails).
int SyncData(int fd);
// Flushes the file's data and its metadata to the disk (fsync): 0, or -1.
int SyncAll(int fd);
void CloseFile(int fd);

// std::fopen for a path of this platform's own characters.
std::FILE* OpenStream(const std::filesystem::path& file, const char* mode);

// A time in the local time zone.
struct LocalTime {
    std::tm fields{};           // all zero when the time cannot be converted
    long utcOffsetMinutes = 0;  // minutes east of UTC at that time
};
LocalTime LocalTimeAt(std::time_t seconds);

}  // namespace tessaro::platform
