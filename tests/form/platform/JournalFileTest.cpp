// The journal's file and local time on this platform: exclusive creation, bytes written as
// given, a cut that moves the write position, paths beyond ASCII, the local time with its
// offset from UTC, and a series journal written through them.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "form/SeriesJournal.h"
#include "form/platform/JournalFile.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr const char* kZone = "NST3:30NDT,M3.2.0,M11.1.0";

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class JournalFile : public TempFolderTest {};

TEST_F(JournalFile, ANewFileIsExclusiveAndTakesTheBytesAsGiven) {
    const fs::path file = dir / fs::path(u8"Messreihe-\u00b5\u03a9.csv");
    const int fd = platform::CreateNewFile(file);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string text = "a,b\r\nc\n\x1a\r";
    EXPECT_EQ(platform::WriteSome(fd, text.data(), text.size()),
              static_cast<std::ptrdiff_t>(text.size()));
    EXPECT_EQ(platform::SyncData(fd), 0) << std::strerror(errno);
    platform::CloseFile(fd);

    errno = 0;
    EXPECT_EQ(platform::CreateNewFile(file), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Contents(file), text);

    std::FILE* in = platform::OpenStream(file, "rb");
    ASSERT_NE(in, nullptr) << std::strerror(errno);
    char buffer[32];
    EXPECT_EQ(std::string(buffer, std::fread(buffer, 1, sizeof buffer, in)), text);
    std::fclose(in);

    EXPECT_EQ(platform::CreateNewFile(dir / "missing" / "x.csv"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(JournalFile, EmptyingAndCuttingLeaveThePositionAtTheEnd) {
    const fs::path file = dir / "cut.csv";
    WriteFile("cut.csv", "an older file's text");
    const int fd = platform::CreateOrEmptyFile(file);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(Contents(file), "");
    EXPECT_EQ(platform::WriteSome(fd, "line\r\nhalf", 10), 10);
    ASSERT_TRUE(platform::TruncateTo(fd, 6)) << std::strerror(errno);
    EXPECT_EQ(platform::WriteSome(fd, "next\r\n", 6), 6);
    EXPECT_EQ(platform::SyncAll(fd), 0) << std::strerror(errno);
    platform::CloseFile(fd);
    EXPECT_EQ(Contents(file), "line\r\nnext\r\n");
}

TEST(JournalLocalTime, FieldsAndOffsetFromUtcInWinterAndSummer) {
    const char* zone = std::getenv("TZ");
    ASSERT_TRUE(zone != nullptr && std::string(zone) == kZone) << "ctest sets TZ=" << kZone;
    struct Case {
        sys_seconds utc;
        int year, month, day, hour, minute;
        long offset;
    };
    const Case cases[] = {
        {sys_days(2026y / January / 1), 2025, 12, 31, 20, 30, -210},
        {sys_days(2026y / July / 1) + 45s, 2026, 6, 30, 21, 30, -150},
        // The change to summer time: 2:00 standard time is 3:00 summer time.
        {sys_days(2026y / March / 8) + 5h + 29min + 59s, 2026, 3, 8, 1, 59, -210},
        {sys_days(2026y / March / 8) + 5h + 30min, 2026, 3, 8, 3, 0, -150},
    };
    for (const Case& c : cases) {
        const platform::LocalTime local =
            platform::LocalTimeAt(static_cast<std::time_t>(c.utc.time_since_epoch().count()));
        SCOPED_TRACE(c.utc.time_since_epoch().count());
        EXPECT_EQ(local.fields.tm_year + 1900, c.year);
        EXPECT_EQ(local.fields.tm_mon + 1, c.month);
        EXPECT_EQ(local.fields.tm_mday, c.day);
        EXPECT_EQ(local.fields.tm_hour, c.hour);
        EXPECT_EQ(local.fields.tm_min, c.minute);
        EXPECT_EQ(local.utcOffsetMinutes, c.offset);
    }
}

TEST_F(JournalFile, ASeriesJournalIsWrittenThroughThem) {
    const auto start = sys_days(2026y / July / 1) + 250ms;
    const fs::path folder = dir / "series";
    auto first = SeriesJournal::InFolder(folder, start);
    auto second = SeriesJournal::InFolder(folder, start);
    ASSERT_TRUE(first->On()) << first->OffReason();
    ASSERT_TRUE(second->On()) << second->OffReason();
    EXPECT_EQ(first->File(), folder / "2026-06-30_21-30-00.csv");
    EXPECT_EQ(second->File(), folder / "2026-06-30_21-30-00-2.csv");

    first->Append({start, " .1", "1.5", "1.5", "V DC", SampleStatus::Ok});
    first->SyncIfDue();
    first->Complete(start + 2s);
    EXPECT_EQ(first->Syncs(), 2);
    const std::string text =
        "time,t,value,raw,unit,status\r\n"
        "2026-06-30T21:30:00.250-02:30,.1,1.5,1.5,V DC,ok\r\n"
        "2026-06-30T21:30:02.250-02:30,,,,,complete\r\n";
    EXPECT_EQ(Contents(first->File()), text);
    EXPECT_TRUE(IsCompleteJournal(first->File()));
    EXPECT_FALSE(IsCompleteJournal(second->File()));

    const fs::path copy = dir / "copy.csv";
    std::FILE* out = platform::OpenStream(copy, "wb");
    ASSERT_NE(out, nullptr);
    std::string why;
    EXPECT_TRUE(first->WriteCsv(out, why)) << why;
    std::fclose(out);
    EXPECT_EQ(Contents(copy), text);
    second->Complete(start);
}

}  // namespace
}  // namespace tessaro::testing
