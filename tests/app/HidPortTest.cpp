// USB HID cables as the port of the live loop, with fake cables (never the machine's own): the
// n-th cable plugged in opens at the settings text's speed, a 7-bit character's parity bit is
// checked and removed, an open that fails says why, a COM port mapped to HIDn goes through the
// cable, and a pulled cable is read again by itself once it is back under a new node.
#include "ports/HidPort.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ReadMeter.h"
#include "reader/protocols/Registry.h"
#include "tests/support/Capture.h"
#include "tests/support/FakeHidCables.h"
#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using ports::HidCableEntry;
using testing::FakeHidMachine;
using testing::kPull;

const HidCableEntry kCable{"/dev/hidraw3", "WCH USB HID (1a86:e008)", "WCH CH9325"};
const HidCableEntry kOtherCable{"/dev/hidraw5", "Hoitek (04fa:2490)", "Hoitek HE2325U"};

using testing::ReadAll;

// An environment variable set for one scope, and put back after.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(HidPort, OpensTheNthCableAtTheSettingsSpeedListingThemAtEveryOpen) {
    testing::FakeKordel clock;
    FakeHidMachine machine;
    machine.plugged = {kCable, kOtherCable};
    ports::HidPortKordel port(clock, machine.Cables());
    EXPECT_EQ(port.READBYTE(), -1);  // nothing open
    EXPECT_EQ(port.OPENCOM("HID2:19200,O,7,1"), 1);
    EXPECT_EQ(port.OPENCOM("hid1:2400,N,8,1"), 1);
    EXPECT_EQ(machine.opened,
              (std::vector<std::string>{"/dev/hidraw5@19200", "/dev/hidraw3@2400"}));
    EXPECT_EQ(machine.lists, 2);
    EXPECT_EQ(port.LastErrorText(), "");
    machine.bytes = {0x31, -1, 0xB1};
    EXPECT_EQ(port.READBYTE(), 0x31);
    EXPECT_EQ(machine.readTimeoutMs, 100) << "the port's read time-out";
    EXPECT_EQ(port.READBYTE(), -1);
    EXPECT_EQ(port.READBYTE(), 0xB1) << "8 data bits: the byte as it came";
    EXPECT_EQ(port.SENDSTRING("D"), 0) << "the cables only receive";
    clock.now = 250;
    port.TIMEINIT();
    clock.now = 400;
    EXPECT_EQ(port.TIMEREAD(), 150);
    port.CLOSECOM();
    machine.bytes = {0x32};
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

TEST(HidPort, AnOpenThatFailsSaysWhy) {
    struct Row {
        const char* settings;
        std::vector<HidCableEntry> plugged;
        std::string refuse;
        std::string reason;
    };
    const Row rows[] = {
        {"HID1:", {kCable}, "", "HID1: no baud rate in \"HID1:\""},
        {"HID1:2400,N,8,1",
         {},
         "",
         "HID1: not found: no USB HID cable HID1 is plugged in (none is)"},
        {"HID3:2400,N,8,1",
         {kCable, kOtherCable},
         "",
         "HID3: not found: no USB HID cable HID3 is plugged in (HID1, HID2 only)"},
        {"HID1:2400,O,7,1",
         {kCable},
         "cannot open /dev/hidraw3 (not found, or no permission for the hidraw device)",
         "HID1 (/dev/hidraw3): cannot open /dev/hidraw3 (not found, or no permission for the "
         "hidraw device)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        testing::FakeKordel clock;
        FakeHidMachine machine;
        machine.plugged = row.plugged;
        machine.refuse = row.refuse;
        ports::HidPortKordel port(clock, machine.Cables());
        EXPECT_EQ(port.OPENCOM(row.settings), 0);
        EXPECT_EQ(port.LastErrorText(), row.reason);
        EXPECT_EQ(port.READBYTE(), -1);
    }
}

// With 7 data bits the cable's eighth bit is the parity bit: a character whose parity is right
// comes without it, one whose parity is wrong keeps bit 7 set (noise to a 7-bit protocol).
TEST(HidPort, ChecksAndRemovesTheParityBitOfASevenBitCharacter) {
    struct Row {
        const char* mode;
        int in, out;
    };
    const Row rows[] = {
        {"19200,O,7,1", 0x31, 0x31},                              // three ones: odd
        {"19200,O,7,1", 0xB1, 0xB1},                              // four: wrong
        {"19200,O,7,1", 0xB0, 0x30}, {"2400,E,7,1", 0x33, 0x33},  // four ones: even
        {"2400,E,7,1", 0xB3, 0xB3},  {"600,N,7,2", 0xC4, 0x44},  // no parity: the stop bit's 1 goes
        {"2400,N,8,1", 0xC4, 0xC4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + " " + std::to_string(row.in));
        testing::FakeKordel clock;
        FakeHidMachine machine;
        machine.plugged = {kCable};
        ports::HidPortKordel port(clock, machine.Cables());
        ASSERT_EQ(port.OPENCOM(std::string("HID1:") + row.mode), 1);
        machine.bytes = {row.in};
        EXPECT_EQ(port.READBYTE(), row.out);
    }
}

// The window and tessaro-cli open through CableOrSerialKordel: HIDn, or a COM port that
// KORDEL_COMn or ports.conf maps to HIDn, reads the cable; every other port the library.
TEST(HidPort, APortThatNamesACableOrIsMappedToOneGoesThroughTheCable) {
    const auto config =
        std::filesystem::path(::testing::TempDir()) / ("tessaro-hid-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "kordel");
    {
        std::FILE* conf = std::fopen((config / "kordel" / "ports.conf").c_str(), "w");
        ASSERT_NE(conf, nullptr);
        std::fputs("COM3=hid1\n", conf);
        std::fclose(conf);
    }
    ScopedEnv home("XDG_CONFIG_HOME", config.string());
    ScopedEnv com2("KORDEL_COM2", "HID2");
    ScopedEnv com1("KORDEL_COM1", "/dev/ttyUSB0");

    testing::FakeKordel library;
    FakeHidMachine machine;
    machine.plugged = {kCable, kOtherCable};
    ports::CableOrSerialKordel port(library, machine.Cables());

    EXPECT_EQ(port.OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_FALSE(port.ThroughCable());
    EXPECT_EQ(library.opened, std::vector<std::string>{"COM1:2400,N,8,1"});
    library.bytes = {0x41};
    EXPECT_EQ(port.READBYTE(), 0x41);

    const int closesBefore = library.closeCount;
    EXPECT_EQ(port.OPENCOM("COM2:19200,O,7,1"), 1);
    EXPECT_TRUE(port.ThroughCable());
    EXPECT_EQ(library.closeCount, closesBefore + 1) << "the serial port is closed first";
    EXPECT_EQ(port.OPENCOM("COM3:2400,N,8,1"), 1);
    EXPECT_EQ(port.OPENCOM("HID2:2400,N,8,1"), 1);
    EXPECT_EQ(machine.opened, (std::vector<std::string>{"/dev/hidraw5@19200", "/dev/hidraw3@2400",
                                                        "/dev/hidraw5@2400"}));
    EXPECT_EQ(library.opened.size(), 1u) << "no cable's open reached the library";
    machine.bytes = {0x42};
    EXPECT_EQ(port.READBYTE(), 0x42);

    machine.plugged = {kCable};
    EXPECT_EQ(port.OPENCOM("COM2:2400,N,8,1"), 0);
    EXPECT_EQ(port.LastErrorText(),
              "COM2 (HID2): not found: no USB HID cable HID2 is plugged in (HID1 only)");

    EXPECT_EQ(ports::ComPortsOfCable("HID1"),
              (std::vector<ports::ComMapping>{
                  {"COM3", "hid1", (config / "kordel" / "ports.conf").string() + ", line 1"}}));
    EXPECT_EQ(ports::DescribeCable(1, kOtherCable),
              "HID2  /dev/hidraw5  Hoitek (04fa:2490)  HID serial cable, Hoitek HE2325U  (COM2 "
              "by KORDEL_COM2)");
    std::filesystem::remove_all(config);
}

// tessaro-cli read through a cable: the meter's frames, a 7-bit meter's parity bits included.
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
        FakeHidMachine machine;
        machine.plugged = {kCable};
        for (int i = 0; i < 3; ++i) {
            machine.bytes.push_back(-1);
            for (std::uint8_t b : meter->Encode(row.reading)) {
                // The cable hands a 7-bit character over with its (odd) parity bit.
                if (meter->Settings().dataBits == 7 && std::popcount(unsigned{b}) % 2 == 0)
                    b = static_cast<std::uint8_t>(b | 0x80);
                machine.bytes.push_back(b);
            }
        }
        testing::FakeKordel clock;
        ports::HidPortKordel port(clock, machine.Cables());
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
        EXPECT_EQ(machine.opened, std::vector<std::string>{"/dev/hidraw3@" +
                                                           std::to_string(meter->Settings().baud)});
        std::fclose(out);
        std::fclose(err);
    }
}

// The cable pulled during the reading and plugged in again (another hidraw node): DISCONNECTED
// lines meanwhile, then the frames again, without a restart.
TEST(HidPort, AReadingGoesOnByItselfOnceAPulledCableIsBack) {
    auto meter = protocols::MakeProtocol("es519xx-19200");
    const auto reading =
        protocols::MakeReading(protocols::ReadingState::Value, "1.2345", protocols::Unit::Volt,
                               protocols::Prefix::None, {protocols::Annunciator::DC});
    FakeHidMachine machine;
    machine.plugged = {kCable};
    machine.awayLists = 2;  // the first try to reopen finds no cable, the second finds it back
    machine.backPath = "/dev/hidraw7";
    auto sendFrames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            machine.bytes.push_back(-1);
            for (std::uint8_t b : meter->Encode(reading)) {
                if (std::popcount(unsigned{b}) % 2 == 0)
                    b = static_cast<std::uint8_t>(b | 0x80);
                machine.bytes.push_back(b);
            }
        }
    };
    sendFrames(2);
    machine.bytes.push_back(kPull);
    sendFrames(3);
    testing::FakeKordel clock;
    ports::HidPortKordel port(clock, machine.Cables());
    ReadOptions options;
    options.port = "HID1";
    options.meter = "es519xx-19200";
    options.count = 4;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(ReadMeter(options, port, out, err), 0);
    const std::string text = ReadAll(out);
    const std::string frame = "1.2345 V DC\n";
    EXPECT_EQ(text.rfind(frame + frame + "DISCONNECTED\n", 0), 0u) << text;
    EXPECT_EQ(text.size() - text.rfind(frame + frame), 2 * frame.size()) << text;
    EXPECT_EQ(machine.opened,
              (std::vector<std::string>{"/dev/hidraw3@19200", "/dev/hidraw7@19200"}));
    EXPECT_EQ(ReadAll(err), "");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace tessaro
