// A USB HID cable as the port of tessaro-cli read, with a fake cable: the settings text's speed
// opens it, its bytes (a 7-bit character's parity bit in bit 7) reach the meter's protocol,
// and a cable that cannot be opened says why.
#include "app/HidPort.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/ReadMeter.h"
#include "reader/protocols/Registry.h"
#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

struct FakeCable {
    std::vector<int> opened;  // the baud rate of every open
    std::string refuse;       // refuses every open with this reason, when set
    std::deque<int> bytes;    // what the meter sends; -1 a quiet time-out, empty: silence
    int reads = 0;
};

class FakeSource : public ByteSource {
  public:
    explicit FakeSource(FakeCable& cable) : cable_(cable) {}
    int ReadByte(int timeoutMs) override {
        EXPECT_EQ(timeoutMs, 100);
        ++cable_.reads;
        if (cable_.bytes.empty())
            return -1;
        const int v = cable_.bytes.front();
        cable_.bytes.pop_front();
        return v;
    }

  private:
    FakeCable& cable_;
};

OpenByteSource Opener(FakeCable& cable) {
    return [&cable](int baud, std::string& error) -> std::unique_ptr<ByteSource> {
        cable.opened.push_back(baud);
        if (!cable.refuse.empty()) {
            error = cable.refuse;
            return nullptr;
        }
        return std::make_unique<FakeSource>(cable);
    };
}

std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    return text;
}

TEST(HidPort, OpensAtTheSettingsSpeedAndReadsUnderTheReadTimeOut) {
    testing::FakeKordel clock;
    FakeCable cable;
    HidPortKordel port(clock, Opener(cable));
    EXPECT_EQ(port.READBYTE(), -1);  // nothing open
    EXPECT_EQ(cable.reads, 0);
    EXPECT_EQ(port.OPENCOM("COM1:19200,O,7,1"), 1);
    EXPECT_EQ(port.OPENCOM("HID2:2400,N,8,1"), 1);
    EXPECT_EQ(cable.opened, (std::vector<int>{19200, 2400}));
    cable.bytes = {0x31, -1};
    EXPECT_EQ(port.READBYTE(), 0x31);
    EXPECT_EQ(port.READBYTE(), -1);
    EXPECT_EQ(port.SENDSTRING("D"), 0);  // the cables only receive
    clock.now = 250;
    port.TIMEINIT();
    clock.now = 400;
    EXPECT_EQ(port.TIMEREAD(), 150);
    port.CLOSECOM();
    cable.bytes = {0x32};
    EXPECT_EQ(port.READBYTE(), -1);

    EXPECT_EQ(port.OPENCOM("COM1:"), 0);
    EXPECT_EQ(port.Error(), "no baud rate in \"COM1:\"");
    cable.refuse = "cannot open /dev/hidraw3 (not found, or no permission for the hidraw device)";
    EXPECT_EQ(port.OPENCOM("COM1:2400,O,7,1"), 0);
    EXPECT_EQ(port.Error(), cable.refuse);
    EXPECT_EQ(port.READBYTE(), -1);

    int index = -1;
    for (std::string name : {"HID1", "hid9"}) {
        EXPECT_TRUE(IsHidPortName(name, index)) << name;
        EXPECT_EQ(name.rfind("HID", 0), 0u);
    }
    EXPECT_EQ(index, 8);
    for (std::string name : {"HID0", "HID10", "COM1", "HIDE"})
        EXPECT_FALSE(IsHidPortName(name, index)) << name;
}

TEST(HidPort, ReadPrintsTheMetersReadingsThroughTheCable) {
    struct Row {
        const char* meter;
        protocols::Reading reading;
        std::string line;
    };
    const Row rows[] = {
        {"es519xx-19200",
         protocols::MakeReading(protocols::ReadingState::Value, "1.2345", protocols::Unit::Volt,
                                protocols::Prefix::None, {protocols::Annunciator::DC}),
         " 1.2345\t 1.2345\t1.2345\n"},
        {"lcd14",
         protocols::MakeReading(protocols::ReadingState::Value, "0.854", protocols::Unit::Volt,
                                protocols::Prefix::None, {}),
         "0.854 \t .854\t.854\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meter);
        auto meter = protocols::MakeProtocol(row.meter);
        FakeCable cable;
        for (int i = 0; i < 3; ++i) {
            cable.bytes.push_back(-1);
            for (std::uint8_t b : meter->Encode(row.reading)) {
                // The cable hands a 7-bit character over with its (odd) parity bit.
                if (meter->Settings().dataBits == 7 && std::popcount(unsigned{b}) % 2 == 0)
                    b = static_cast<std::uint8_t>(b | 0x80);
                cable.bytes.push_back(b);
            }
        }
        testing::FakeKordel clock;
        HidPortKordel port(clock, Opener(cable));
        ReadOptions options;
        options.port = "HID1";
        options.meter = row.meter;
        options.tsv = true;
        options.count = 2;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(ReadMeter(options, port, out, err), 0);
        EXPECT_EQ(ReadAll(out), row.line + row.line);
        EXPECT_EQ(ReadAll(err), "");
        EXPECT_EQ(cable.opened, std::vector<int>{meter->Settings().baud});
        std::fclose(out);
        std::fclose(err);
    }
}

}  // namespace
}  // namespace tessaro
