// The general I/O commands and the service commands: bytes, pauses and results per box type.
#include <cmath>
#include <functional>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/State.h"
#include "tests/kordel/interface/BoxFixture.h"

namespace kordel::test {
namespace {

using fake::BoxKind;
using fake::BoxModel;

// A box of this kind, or no box and this HARD value.
struct Target {
    std::optional<BoxKind> kind;
    std::int32_t hard = 0;
};
Target Box(BoxKind kind) {
    return {kind, CodeOf(kind)};
}
Target Type(std::int32_t hard) {
    return {std::nullopt, hard};
}

struct Row {
    const char* name;
    Target target;
    std::function<void(BoxModel&)> setup;  // may be empty
    std::function<std::int32_t()> call;
    std::string sent;
    std::int32_t result;
};

class CommandTable : public BoxFixture {
  protected:
    void Run(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            box::ClosePort();
            fake_.RemovePort("COM2");
            if (row.target.kind) {
                BoxModel& box = UseBox(*row.target.kind);
                if (row.setup) {
                    row.setup(box);
                }
            } else {
                UseType(row.target.hard);
            }
            HARD = row.target.hard;
            EXPECT_EQ(row.call(), row.result);
            EXPECT_EQ(Sent(), row.sent);
        }
    }
};

void Silent(BoxModel& box) {
    box.answersLeft = 0;
}

TEST_F(CommandTable, GeneralIoOnEveryType) {
    Run({
        {"simulation DOUT", Type(0), {}, [] { return DOUT(3); }, "", 1},
        {"simulation AOUT", Type(0), {}, [] { return AOUT(1, 5); }, "", 0},
        {"simulation AIN(5)", Type(0), {}, [] { return AIN(5); }, "", -1},
        {"simulation AIN(0)", Type(0), {}, [] { return AIN(0); }, "", -1},
        {"Dellomat DOUT", Box(BoxKind::Dellomat), {}, [] { return DOUT(7); }, "81 7", 1},
        {"Dellomat DIN", Box(BoxKind::Dellomat), {}, [] { return DIN(); }, "211", 0xA7},
        {"Dellomat AIN(1)", Box(BoxKind::Dellomat), {}, [] { return AIN(1); }, "60", 11},
        {"Dellomat AIN(3)", Box(BoxKind::Dellomat), {}, [] { return AIN(3); }, "58", 22},
        {"Dellomat AOUT", Box(BoxKind::Dellomat), {}, [] { return AOUT(1, 9); }, "", 0},
        {"Orvat DOUT", Box(BoxKind::Orvat), {}, [] { return DOUT(0x1FF); }, "16 255", 1},
        {"Orvat DIN", Box(BoxKind::Orvat), {}, [] { return DIN(); }, "32", 0xA7},
        {"Orvat DIN silent", Box(BoxKind::Orvat), Silent, [] { return DIN(); }, "32", -1},
        {"Orvat AIN(2)", Box(BoxKind::Orvat), {}, [] { return AIN(2); }, "49", 22},
        {"Orvat AIN(9) unlimited", Box(BoxKind::Orvat), {}, [] { return AIN(9); }, "56", -1},
        {"Orvat AOUT(1)", Box(BoxKind::Orvat), {}, [] { return AOUT(1, 200); }, "64 200", 1},
        {"Trelvo DOUT", Box(BoxKind::Trelvo), {}, [] { return DOUT(1); }, "16 1", 1},
        {"Trelvo AIN(1)", Box(BoxKind::Trelvo), {}, [] { return AIN(1); }, "48", 11},
        {"Trelvo AOUT(2)", Box(BoxKind::Trelvo), {}, [] { return AOUT(2, 7); }, "65 7", 1},
        {"Palind DOUT(5)", Box(BoxKind::Palind), {}, [] { return DOUT(5); }, "11 95", 1},
        {"Palind DOUT(255)", Box(BoxKind::Palind), {}, [] { return DOUT(255); }, "11 255", 1},
        {"Palind DIN 0xA7", Box(BoxKind::Palind), {}, [] { return DIN(); }, "12", 10},
        {"Palind DIN silent", Box(BoxKind::Palind), Silent, [] { return DIN(); }, "12", 0},
        {"Palind AIN(3)", Box(BoxKind::Palind), {}, [] { return AIN(3); }, "7 3", 33},
        {"Palind AIN silent", Box(BoxKind::Palind), Silent, [] { return AIN(1); }, "7 1", 0},
        {"Palind AOUT", Box(BoxKind::Palind), {}, [] { return AOUT(1, 1); }, "", 0},
        {"Wobrel DOUT", Box(BoxKind::Wobrel), {}, [] { return DOUT(3); }, "81 3", 1},
        {"Wobrel DIN", Box(BoxKind::Wobrel), {}, [] { return DIN(); }, "211", 0xA7},
        {"Wobrel AIN(1) third answer",
         Box(BoxKind::Wobrel),
         {},
         [] { return AIN(1); },
         "176 ~1 210 ~1 210 ~1 210 ~1",
         11},
        {"Wobrel AIN(2) second answer",
         Box(BoxKind::Wobrel),
         {},
         [] { return AIN(2); },
         "176 ~1 210 ~1 210 ~1 210 ~1",
         22},
        {"Wobrel AIN(1) missing third", Box(BoxKind::Wobrel),
         [](BoxModel& b) { b.answersLeft = 2; }, [] { return AIN(1); },
         "176 ~1 210 ~1 210 ~1 210 ~1", -1},
        {"Wobrel AIN(3)", Box(BoxKind::Wobrel), {}, [] { return AIN(3); }, "", 0},
        {"Wobrel AOUT", Box(BoxKind::Wobrel), {}, [] { return AOUT(1, 1); }, "", 0},
        {"Quibra DOUT", Box(BoxKind::Quibra), {}, [] { return DOUT(4); }, "72 4", 1},
        {"Quibra DIN", Box(BoxKind::Quibra), {}, [] { return DIN(); }, "64", 0xA7},
        {"Quibra AIN(1)", Box(BoxKind::Quibra), {}, [] { return AIN(1); }, "48", 11},
        {"Quibra AIN(4)", Box(BoxKind::Quibra), {}, [] { return AIN(4); }, "50", 22},
        {"Quibra AOUT(1)", Box(BoxKind::Quibra), {}, [] { return AOUT(1, 5); }, "58 5", 1},
        {"Quibra AOUT(3)", Box(BoxKind::Quibra), {}, [] { return AOUT(3, 5); }, "60 5", 1},
        {"type 2 DOUT", Type(2), {}, [] { return DOUT(1); }, "", 1},
        {"type 5 DIN", Type(5), {}, [] { return DIN(); }, "", 127},
        {"type 5 AIN", Type(5), {}, [] { return AIN(1); }, "", -1},
        {"type 5 AOUT", Type(5), {}, [] { return AOUT(1, 1); }, "", 0},
    });
}

TEST_F(CommandTable, ServiceRegisterAndMemoryCommands) {
    const std::string reset = ResetTrace();
    auto raw = [](int value) { return [value](BoxModel& b) { b.analogIn[4] = value; }; };
    Run({
        {"SYSTEMRESET",
         Box(BoxKind::Palind),
         {},
         [] { return SYSTEMRESET() != 0 ? 1 : 0; },
         reset,
         1},
        {"UBAT raw 200", Box(BoxKind::Palind), raw(200), [] { return UBAT(); }, reset + " 7 4",
         5300},
        {"UBAT raw 255", Box(BoxKind::Palind), raw(255), [] { return UBAT(); }, reset + " 7 4",
         6800},
        {"UBAT raw 1", Box(BoxKind::Palind), raw(1), [] { return UBAT(); }, reset + " 7 4", 0},
        {"UBAT silent", Box(BoxKind::Palind), Silent, [] { return UBAT(); }, reset + " 7 4", 0},
        {"TASTER pressed", Box(BoxKind::Palind), [](BoxModel& b) { b.buttonPressed = true; },
         [] { return TASTER(); }, "13", 1},
        {"TASTER released", Box(BoxKind::Palind), {}, [] { return TASTER(); }, "13", 0},
        {"TASTER silent", Box(BoxKind::Palind), Silent, [] { return TASTER(); }, "13", 0},
        {"STAUS negative", Box(BoxKind::Palind), {}, [] { return STAUS(-5); }, "14 0", 1},
        {"STAUS low 8 bits", Box(BoxKind::Palind), {}, [] { return STAUS(300); }, "14 44", 1},
        {"STEIN 0", Box(BoxKind::Palind), {}, [] { return STEIN(); }, "15", 0},
        {"STEIN 9", Box(BoxKind::Palind), [](BoxModel& b) { b.statusIn = 9; },
         [] { return STEIN(); }, "15", 1},
        {"STEIN silent", Box(BoxKind::Palind), Silent, [] { return STEIN(); }, "15", 1},
        {"service ignores HARD", Type(0), {}, [] { return STAUS(1); }, "14 1", 1},
        {"REGAUS Orvat", Box(BoxKind::Orvat), {}, [] { return REGAUS(3, 7); }, "100 3 7", 1},
        {"REGAUS Palind", Box(BoxKind::Palind), {}, [] { return REGAUS(3, 7); }, "17 3 7", 1},
        {"REGAUS Quibra", Box(BoxKind::Quibra), {}, [] { return REGAUS(3, 7); }, "", -1},
        {"REGEIN Orvat", Box(BoxKind::Orvat), [](BoxModel& b) { b.registers[3] = 77; },
         [] { return REGEIN(3); }, "101 3", 77},
        {"REGEIN Palind", Box(BoxKind::Palind), [](BoxModel& b) { b.registers[3] = 78; },
         [] { return REGEIN(3); }, "16 3", 78},
        {"REGEIN Palind silent", Box(BoxKind::Palind), Silent, [] { return REGEIN(3); }, "16 3",
         -1},
        {"REGEIN HARD 32", Box(BoxKind::Quibra), {}, [] { return REGEIN(3); }, "", -1},
        {"RAMAUS Orvat",
         Box(BoxKind::Orvat),
         {},
         [] { return RAMAUS(9, 0x1234); },
         "98 18 52 9",
         1},
        {"RAMAUS Palind",
         Box(BoxKind::Palind),
         {},
         [] { return RAMAUS(9, 0x1234); },
         "19 ~4 18 52 9",
         1},
        {"RAMAUS Trelvo", Box(BoxKind::Trelvo), {}, [] { return RAMAUS(9, 0x1234); }, "", -1},
        {"RAMEIN Orvat", Box(BoxKind::Orvat), [](BoxModel& b) { b.memory[0x1234] = 66; },
         [] { return RAMEIN(0x1234); }, "99 18 52", 66},
        {"RAMEIN Palind", Box(BoxKind::Palind), [](BoxModel& b) { b.memory[0xFF01] = 65; },
         [] { return RAMEIN(0xFF01); }, "18 ~4 255 1", 65},
        {"RAMEIN simulation", Type(0), {}, [] { return RAMEIN(1); }, "", -1},
    });
}

TEST_F(BoxFixture, CommandsWithThePortClosedStillTakeTheirPauses) {
    HARD = 4;
    const std::uint32_t start = fake_.Now();
    EXPECT_EQ(DOUT(1), 0);
    EXPECT_EQ(DIN(), -1);
    EXPECT_EQ(Sent(), "~2 ~2 ~2");
    EXPECT_EQ(fake_.Now() - start, 6u);
}

TEST_F(BoxFixture, SimulatedInputsFollowTheSystemClock) {
    for (std::uint32_t ms : {0u, 1234u, 10000u, 20000u, 123456789u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(ms);
        fake_.SetClock(ms);
        const double t = ms * 0.001;
        EXPECT_EQ(AIN(1), static_cast<int>(127 * std::sin(6.283 * 0.025 * t) + 127));
        EXPECT_EQ(AIN(2), static_cast<int>(127 * std::cos(6.283 * 0.026 * t) + 127));
        EXPECT_EQ(AIN(3), static_cast<int>(127 * std::sin(6.283 * 0.026 * t) + 127));
        EXPECT_EQ(AIN(4), static_cast<int>(127 * std::cos(6.283 * 0.025 * t) + 127));
        EXPECT_EQ(DIN(), AIN(1));
        for (int channel = 1; channel <= 4; ++channel) {
            EXPECT_GE(AIN(channel), 0);
            EXPECT_LE(AIN(channel), 254);
        }
    }
    EXPECT_EQ(Sent(), "");
    fake_.SetClock(10000);  // a quarter period of channel 1: the sine's top
    EXPECT_EQ(AIN(1), 253);
}

TEST_F(BoxFixture, RcFallsFromTheStopwatchStart) {
    fake_.SetClock(5000);
    TIMEINIT();
    EXPECT_EQ(RC(), 255);
    fake_.Advance(1000);
    EXPECT_EQ(RC(), 93);
    fake_.Advance(5000);
    EXPECT_EQ(RC(), 0);
    fake_.Advance(0x80000000u);  // past 2^31 ms: still decayed, no overflow
    EXPECT_EQ(RC(), 0);
    EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace kordel::test
