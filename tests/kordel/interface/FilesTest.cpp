// Program download and start; raw block files and the table file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kordel/include/kordel.h"
#include "kordel/serial/State.h"
#include "tests/kordel/interface/BoxFixture.h"

namespace kordel::test {
namespace {

namespace fs = std::filesystem;
using fake::BoxKind;
using fake::BoxModel;

class Files : public BoxFixture {
  protected:
    Files() {
        // Unique per process and test, and ASCII, so that its 8-bit form names it on every
        // platform.
        const auto unique = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = fs::temp_directory_path() /
               ("kordel-files-" + std::to_string(unique) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        dirText_ = dir_.string();
    }
    ~Files() override { fs::remove_all(dir_); }

    // 8-bit paths, as the library takes them (fs::path holds wchar_t on Windows).
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    const char* Dir() const { return dirText_.c_str(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::string dirText_;
};

TEST_F(Files, ProladenStreamsTheProgram) {
    const std::string program = Path("prog.bin");
    Write(program, std::string("A\0B", 3));

    BoxModel& orvat = UseBox(BoxKind::Orvat);
    EXPECT_GE(PROLADEN(program.c_str()), 0);
    EXPECT_EQ(Sent(), ResetTrace() + " 96 1 0 1 65 1 0 1 66 0");
    EXPECT_EQ(orvat.program, (std::vector<std::uint8_t>{'A', 0, 'B'}));

    // An empty program on a Palind: after the reset burst 5, one answer read, then 0.
    const std::string empty = Path("empty.bin");
    Write(empty, "");
    box::ClosePort();
    fake_.RemovePort("COM2");
    UseBox(BoxKind::Palind);
    EXPECT_GE(PROLADEN(empty.c_str()), 0);
    EXPECT_EQ(Sent(), ResetTrace() + " 5 ~4 0");

    // Any other type: no opening bytes, the loop still runs.
    HARD = 16;
    fake_.ClearLog();
    EXPECT_GE(PROLADEN(program.c_str()), 0);
    EXPECT_EQ(Sent(), ResetTrace() + " 1 65 1 0 1 66 0");
}

TEST_F(Files, ProladenWithASilentBoxIsSlowButFinishes) {
    const std::string program = Path("prog.bin");
    Write(program, "xy");
    BoxModel& palind = UseBox(BoxKind::Palind);
    palind.answersLeft = 0;
    const std::uint32_t start = fake_.Now();
    EXPECT_GE(PROLADEN(program.c_str()), 0);
    EXPECT_EQ(Sent(), ResetTrace() + " 5 ~4 1 120 1 121 0");
    // 140 ms reset, 2 + 4 for the 5, three reads of 101 ms, five more bytes of 2 ms.
    EXPECT_EQ(fake_.Now() - start, 140u + 6 + 3 * 101 + 10);
}

TEST_F(Files, ProladenOfAMissingFileOrNullSendsNothing) {
    UseBox(BoxKind::Orvat);
    EXPECT_EQ(PROLADEN(Path("missing.bin").c_str()), -1);
    EXPECT_EQ(PROLADEN(nullptr), -1);
    EXPECT_EQ(PROLADEN(Dir()), -1);  // opens on POSIX, but is no file
    EXPECT_EQ(Sent(), "");
}

// No box takes a program beyond 64 KiB (16-bit addresses): a longer file fails as one that
// cannot be read, sends nothing, and is read no further, so an endless one ends too.
TEST_F(Files, ProladenTakesAtMostTheLargestProgram) {
    UseBox(BoxKind::Orvat);
    const std::string largest = Path("largest.bin");
    Write(largest, std::string(65536, '\x5A'));
    EXPECT_EQ(PROLADEN(largest.c_str()), 65536);
    fake_.ClearLog();
    const std::string longer = Path("longer.bin");
    Write(longer, std::string(65537, '\x5A'));
    EXPECT_EQ(PROLADEN(longer.c_str()), -1);
#ifndef _WIN32
    EXPECT_EQ(PROLADEN("/dev/zero"), -1);
#endif
    EXPECT_EQ(Sent(), "");
}

TEST_F(Files, ProstartPerType) {
    UseBox(BoxKind::Orvat);
    EXPECT_NE(PROSTART(), 0);
    EXPECT_EQ(Sent(), "97 129 0");
    EXPECT_TRUE(box_->programStarted);

    HARD = 8;
    fake_.ClearLog();
    EXPECT_NE(PROSTART(), 0);
    EXPECT_EQ(Sent(), "6 ~4");

    HARD = 16;
    fake_.ClearLog();
    EXPECT_EQ(PROSTART(), -1);
    EXPECT_EQ(Sent(), "");
}

TEST_F(Files, RawFileSizeFollowsTheTypeAtTheCall) {
    std::vector<std::uint8_t> buffer(30720);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 13);
    }
    for (std::int32_t hard : {8, 0, 4, 64, 5}) {
        SCOPED_TRACE(hard);
        HARD = hard;
        const std::string path = Path("block.dat");
        const std::size_t size = hard == 8 ? 6146 : 30720;
        EXPECT_EQ(DATENSPEICHERN(path.c_str(), buffer.data()), static_cast<std::int32_t>(size));
        EXPECT_EQ(Read(path), std::string(buffer.begin(), buffer.begin() + size));

        std::vector<std::uint8_t> loaded(30720, 0xEE);
        EXPECT_EQ(DATENLADEN(path.c_str(), loaded.data()), static_cast<std::int32_t>(size));
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + size, buffer.begin()));
        EXPECT_EQ(loaded[size - 1], buffer[size - 1]);
        if (size < loaded.size()) {
            EXPECT_EQ(loaded[size], 0xEE);
        }
    }
}

TEST_F(Files, DatenladenOfAShortFileFillsOnlyTheFront) {
    const std::string path = Path("short.dat");
    Write(path, std::string(100, '\x07'));
    std::vector<std::uint8_t> buffer(30720, 0xEE);
    EXPECT_EQ(DATENLADEN(path.c_str(), buffer.data()), 100);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 100, 7), 100);
    EXPECT_EQ(std::count(buffer.begin() + 100, buffer.end(), 0xEE), 30720 - 100);
}

TEST_F(Files, RawFileFailures) {
    std::vector<std::uint8_t> buffer(30720, 1);
    const std::string noDir = Path("no/such/dir/block.dat");
    EXPECT_EQ(DATENSPEICHERN(noDir.c_str(), buffer.data()), -1);
    EXPECT_EQ(DATENLADEN(Path("missing.dat").c_str(), buffer.data()), -1);
    EXPECT_EQ(DATENLADEN(Dir(), buffer.data()), -1);  // a directory is not a file
    EXPECT_EQ(DATENSPEICHERN(nullptr, buffer.data()), -1);
    EXPECT_EQ(DATENSPEICHERN(Path("null.dat").c_str(), nullptr), -1);
    EXPECT_EQ(DATENLADEN(nullptr, buffer.data()), -1);
    EXPECT_EQ(DATENLADEN(Path("missing.dat").c_str(), nullptr), -1);
    EXPECT_FALSE(fs::exists(Path("null.dat")));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1), 30720);
    // A file that opens but takes no byte: the write's failure, not a count of 0.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(DATENSPEICHERN("/dev/full", buffer.data()), -1);
    }
}

TEST_F(Files, TableOfThePalindExample) {
    HARD = 8;
    // Channels 1 and 3, two measurements per block, interval 10, one block, samples 5 6 7 8.
    std::vector<std::uint8_t> buffer(6146);
    const std::uint8_t header[] = {0, 2, 1, 0, 3, 0, 0, 8, 2, 1, 5, 6, 7, 8};
    std::copy(std::begin(header), std::end(header), buffer.begin());
    std::string path = Path("table.txt");
    const std::string given = path;
    EXPECT_EQ(TABELLESPEICHERN(path.data(), buffer.data()), 1);
    EXPECT_EQ(path, given);  // an ASCII path stays as it was
    EXPECT_EQ(Read(path),
              "Zeit [ms];\tKanal 1\tKanal 3\t\r\n"
              "\r\n"
              "0\t5\t6\t\r\n"
              "10\t7\t8\t\r\n");
}

TEST_F(Files, TableOfSeveralOrvatBlocks) {
    HARD = 4;
    std::vector<std::uint8_t> buffer(30720);
    // 2 measurements of channel 4 every 250 ms, in 2 blocks.
    const std::uint8_t header[] = {0, 2,   0, 0, 0, 4, 0,  0,  128, 128,
                                   0, 249, 2, 1, 1, 2, 11, 12, 13,  14};
    std::copy(std::begin(header), std::end(header), buffer.begin());
    std::string path = Path("orvat.txt");
    EXPECT_EQ(TABELLESPEICHERN(path.data(), buffer.data()), 1);
    EXPECT_EQ(Read(path),
              "Zeit [ms];\tKanal 4\t\r\n\r\n0\t11\t\r\n250\t12\t\r\n"
              "Zeit [ms];\tKanal 4\t\r\n\r\n0\t13\t\r\n250\t14\t\r\n");
}

TEST_F(Files, TableWithoutMeasurementsHasOnlyTheHeaders) {
    HARD = 4;
    std::vector<std::uint8_t> buffer(30720);
    const std::uint8_t header[] = {0, 0, 1, 2, 0, 0, 0, 0, 128, 128, 0, 8, 2, 1, 2, 2};
    std::copy(std::begin(header), std::end(header), buffer.begin());
    std::string path = Path("none.txt");
    EXPECT_EQ(TABELLESPEICHERN(path.data(), buffer.data()), 0);
    EXPECT_EQ(Read(path),
              "Zeit [ms];\tKanal 1\tKanal 2\t\r\n\r\n"
              "Zeit [ms];\tKanal 1\tKanal 2\t\r\n\r\n");
}

// A header that describes more samples than the 6146-byte buffer holds: the cells past its end
// stay empty, and nothing beyond the buffer is read.
TEST_F(Files, TableNeverReadsPastTheBuffer) {
    HARD = 8;
    std::vector<std::uint8_t> buffer(6146, 9);
    const std::uint8_t header[] = {0x0C, 0x00, 1, 0, 0, 0, 0, 0, 1, 2};  // 3072 x 1 x 2 blocks
    std::copy(std::begin(header), std::end(header), buffer.begin());
    std::string path = Path("long.txt");
    EXPECT_EQ(TABELLESPEICHERN(path.data(), buffer.data()), 1);
    const std::string table = Read(path);
    // Block 2 starts at sample 3072, offset 3082; samples from offset 6146 on are empty cells.
    const std::size_t block2 = table.find("Zeit", 1);
    ASSERT_NE(block2, std::string::npos);
    EXPECT_NE(table.find("\r\n3063\t9\t\r\n", block2), std::string::npos);  // offset 6145
    EXPECT_NE(table.find("\r\n3064\t\t\r\n", block2), std::string::npos);   // offset 6146
    EXPECT_EQ(table.find("\r\n3064\t\t\r\n"), table.find("\r\n3064\t\t\r\n", block2));
}

TEST_F(Files, TableFailures) {
    std::vector<std::uint8_t> buffer(6146);
    std::string noDir = Path("no/such/dir/t.txt");
    HARD = 8;
    EXPECT_EQ(TABELLESPEICHERN(noDir.data(), buffer.data()), -1);
    EXPECT_EQ(TABELLESPEICHERN(nullptr, buffer.data()), -1);
    std::string path = Path("null.txt");
    EXPECT_EQ(TABELLESPEICHERN(path.data(), nullptr), -1);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace kordel::test
