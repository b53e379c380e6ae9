// Frames that look almost right do not check out: each row breaks one rule of its format.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"
#include "tests/reader/protocols/FixtureTable.h"

namespace tessaro::protocols {
namespace {

struct Bad {
    const char* protocol;
    const char* hex;
    const char* why;
};

const Bad kBad[] = {
    {"fs9922", "2B 31 32 33 34 20 33 30 00 40 80 00 0D 0A",
     "point byte '3' (the datasheet's misprint)"},
    {"fs9922", "2B 31 32 33 34 20 34 30 00 60 80 00 0D 0A", "two prefixes"},
    {"fs9922", "2B 31 32 33 34 20 34 30 00 40 C0 00 0D 0A", "two units"},
    {"fs9922", "2B 31 32 33 34 20 34 30 00 42 80 00 0D 0A", "% beside a unit"},
    {"fs9922", "30 31 32 33 34 20 34 30 00 40 80 00 0D 0A", "no sign byte"},
    {"fs9922", "2B 31 32 33 34 30 34 30 00 40 80 00 0D 0A", "no blank in byte 5"},
    {"fs9922", "2B 31 32 3A 34 20 34 30 00 40 80 00 0D 0A", "a digit that is none"},
    {"fs9922", "2B 31 32 33 34 20 34 70 00 40 80 00 0D 0A", "SB1 bit 6"},
    {"fs9922", "2B 31 32 33 34 20 34 30 00 40 80 00 0D 0D", "no LF"},
    {"es519xx-19200", "38 30 30 31 39 37 3B 30 30 34 38 30 0D 0A", "range 8"},
    {"es519xx-19200", "35 30 30 31 39 37 3B 30 30 34 38 30 0D 0A", "range 5 in the V function"},
    {"es519xx-19200", "30 30 30 31 39 37 37 30 30 34 38 30 0D 0A", "function 7 is none"},
    {"es519xx-19200", "30 30 30 31 39 37 3B 30 30 31 38 30 0D 0A", "option2 bit 0"},
    {"es519xx-19200", "30 30 30 31 39 37 3B 30 30 34 38 38 0D 0A", "option4 bit 3"},
    {"es519xx-19200", "30 30 30 3A 39 37 3B 30 30 34 38 30 0D 0A", "a digit that is none"},
    {"es519xx-19200", "30 30 30 31 39 37 3B 30 30 34 38 20 0D 0A", "option4 without 011"},
    {"es519xx-19200", "30 30 30 31 39 37 33 30 30 30 31 30 0D 0A", "VAHZ in the ohm function"},
    {"es519xx-2400", "30 30 30 31 39 37 3B 30 30 34 38 30 0A 0D", "LF CR"},
    {"ut71x", "30 30 30 30 37 30 31 30 35 0D 0A", "range 0 in the V function"},
    {"ut71x", "30 30 30 30 37 37 34 30 31 0D 0A", "range 7 in the ohm function"},
    {"ut71x", "30 3A 30 30 37 31 31 30 35 0D 0A", "a blank inside the digits"},
    {"ut71x", "30 30 3B 30 37 31 31 30 35 0D 0A", "a digit that is none"},
    {"ut71x", "3A 3C 3C 3A 3A 36 34 30 31 0D 0A", "LL is no word the meter shows"},
    {"ut71x", "30 30 30 30 37 31 31 30 35 0D 0D", "no LF"},
    {"ascii-d", "4F 48 20 20 31 2E 32 33 34 20 20 20 56 0D", "OH with V"},
    {"ascii-d", "58 58 20 20 31 2E 32 33 34 20 20 20 56 0D", "no such function"},
    {"ascii-d", "44 43 20 20 31 2E 32 2E 34 20 20 20 56 0D", "two points"},
    {"ascii-d", "44 43 20 20 31 20 32 33 34 20 20 20 56 0D", "a blank inside the number"},
    {"ascii-d", "44 43 20 2B 31 2E 32 33 34 20 20 20 56 0D", "'+' where the sign stands"},
    {"ascii-d", "44 43 20 20 31 2E 32 33 34 20 20 20 57 0D", "no such unit"},
    {"ascii-d", "44 43 2D 20 31 2E 32 33 34 20 20 20 56 0D", "no blank after the function"},
    {"lcd14", "17 2F 3D 47 5D 60 75 8D 9B A0 B8 C0 D4 F8", "position F in byte 14"},
    {"lcd14", "17 2F 31 47 5D 60 75 8D 9B A0 B8 C0 D4 E8", "digit 1 is no figure"},
    {"lcd14", "17 2F 3D 47 5D 60 75 8D 9B A0 B8 C8 D4 E8", "two units"},
    {"lcd14", "17 2F 3D 47 5D 60 75 8D 9B A2 B8 C0 D4 E8", "two prefixes"},
    {"lcd14", "17 27 3D 40 50 67 7D 8F 9D A0 B0 C0 D4 E8", "a dark digit inside the number"},
};

std::vector<std::uint8_t> Bytes(const char* hex) {
    std::istringstream in(hex);
    std::vector<std::uint8_t> bytes;
    unsigned v;
    while (in >> std::hex >> v)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

TEST(RejectTest, AFrameBreakingOneRuleDoesNotCheckOutAndCountsAsBad) {
    for (const auto& bad : kBad) {
        SCOPED_TRACE(std::string(bad.protocol) + ": " + bad.why);
        auto meter = MakeProtocol(bad.protocol);
        ASSERT_NE(meter, nullptr);
        auto bytes = Bytes(bad.hex);
        EXPECT_FALSE(meter->Decode(bytes).has_value());
        meter->TimeOut();
        for (auto b : bytes)
            EXPECT_FALSE(meter->FeedReading(b).has_value());
        EXPECT_EQ(meter->Counts().good, 0u);
        EXPECT_GE(meter->Counts().bad, 1u);
    }
}

// The frames of the shared table that show no reading the meter sends (two prefixes or units,
// two points, a digit that is no figure) do not check out with today's meter either.
TEST(RejectTest, TodaysMeterRefusesTheTablesFramesNoMeterSends) {
    auto meter = MakeProtocol("lcd14");
    int refused = 0;
    for (const auto& row : frames::MeterFrames()) {
        bool timeOut = std::find(row.values.begin(), row.values.end(), -1) != row.values.end();
        if (timeOut || testing::ExpectedReading(row))
            continue;
        ++refused;
        std::vector<std::uint8_t> bytes(row.values.begin(), row.values.end());
        EXPECT_FALSE(meter->Decode(bytes).has_value()) << row.id << " (line " << row.line << ")";
    }
    EXPECT_GT(refused, 0);
}

// A 7-bit character read with its parity bit: right parity is removed, wrong parity breaks the
// frame.
TEST(RejectTest, ParityHandedOverInBitSevenIsChecked) {
    const auto frame = Bytes("30 30 30 31 39 37 3B 30 30 34 38 30 0D 0A");
    auto withOddParity = [](std::uint8_t b) {
        return static_cast<std::uint8_t>(__builtin_popcount(b) % 2 == 0 ? b | 0x80 : b);
    };
    auto meter = MakeProtocol("es519xx-19200");
    meter->SetParityInByte(true);
    meter->TimeOut();
    std::optional<Reading> reading;
    for (auto b : frame)
        reading = meter->FeedReading(withOddParity(b));
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->text, "0.0197");

    std::size_t damaged = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::uint8_t b = withOddParity(frame[i]);
        if (i == 4)
            b ^= 0x80;  // one wrong parity bit
        if (meter->FeedReading(b))
            ++damaged;
    }
    EXPECT_EQ(damaged, 0u);

    // Without the parity in the byte, a set bit 7 is no 7-bit character.
    auto plain = MakeProtocol("es519xx-19200");
    plain->TimeOut();
    std::size_t readings = 0;
    for (auto b : frame)
        readings += plain->FeedReading(withOddParity(b)).has_value();
    EXPECT_EQ(readings, 0u);
}

}  // namespace
}  // namespace tessaro::protocols
