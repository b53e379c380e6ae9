#include "kordel/platform/CommTimeoutRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kordel/platform/fake/FakeBackend.h"

namespace kordel::platform {
namespace {

using Kind = ReadWait::Kind;

// The library's two models for T = 100: TIMEOUT (100,1,100,1,100), TIMEOUTOLD (0,1,100,10,20).
constexpr CommTimeouts kTimeout100{100, 1, 100, 1, 100};
constexpr CommTimeouts kTimeoutOld100{0, 1, 100, 10, 20};

struct RuleRow {
    const char* what;
    CommTimeouts timeouts;
    ReadProgress progress;
    std::uint32_t now;
    ReadWait expected;
};

TEST(CommTimeoutRules, NextReadWaitFollowsTheTotalAndIntervalLimits) {
    const RuleRow rows[] = {
        {"one byte, nothing yet: T + 1 in all",
         kTimeout100,
         {1, 0, 1000, 0},
         1000,
         {Kind::Wait, 101}},
        {"one byte, 100 ms gone", kTimeout100, {1, 0, 1000, 0}, 1100, {Kind::Wait, 1}},
        {"one byte, T + 1 gone", kTimeout100, {1, 0, 1000, 0}, 1101, {Kind::Done, 0}},
        {"all bytes in", kTimeout100, {3, 3, 1000, 1001}, 1001, {Kind::Done, 0}},
        {"interval not running before the first byte",
         kTimeout100,
         {14, 0, 0, 0},
         50,
         {Kind::Wait, 64}},
        {"interval limits after a byte", kTimeout100, {14, 1, 0, 10}, 10, {Kind::Wait, 100}},
        {"interval nearly out", kTimeout100, {14, 1, 0, 10}, 109, {Kind::Wait, 1}},
        {"interval out: more than T between bytes",
         kTimeout100,
         {14, 1, 0, 10},
         110,
         {Kind::Done, 0}},
        {"total tighter than interval", kTimeout100, {14, 5, 0, 100}, 104, {Kind::Wait, 10}},
        {"TIMEOUTOLD: no interval limit", kTimeoutOld100, {14, 1, 0, 10}, 110, {Kind::Wait, 4}},
        {"TIMEOUTOLD: total out", kTimeoutOld100, {14, 1, 0, 10}, 114, {Kind::Done, 0}},
        {"zero interval means none", {0, 0, 50, 0, 0}, {4, 2, 0, 1}, 40, {Kind::Wait, 10}},
        {"all zero: no limit at all", {0, 0, 0, 0, 0}, {4, 0, 0, 0}, 99999, {Kind::Forever, 0}},
        {"interval only, before first byte",
         {20, 0, 0, 0, 0},
         {4, 0, 0, 0},
         500,
         {Kind::Forever, 0}},
        {"interval only, after a byte", {20, 0, 0, 0, 0}, {4, 1, 0, 490}, 500, {Kind::Wait, 10}},
        {"MAXDWORD,0,0: at once", {kMaxDword, 0, 0, 0, 0}, {4, 0, 0, 0}, 0, {Kind::Done, 0}},
        {"MAXDWORD,MAXDWORD,c: wait for one",
         {kMaxDword, kMaxDword, 30, 0, 0},
         {4, 0, 0, 0},
         5,
         {Kind::Wait, 25}},
        {"MAXDWORD,MAXDWORD,c: got one",
         {kMaxDword, kMaxDword, 30, 0, 0},
         {4, 1, 0, 1},
         5,
         {Kind::Done, 0}},
        {"start just before the wrap",
         kTimeout100,
         {1, 0, 0xFFFFFFF0u, 0},
         0x10u,
         {Kind::Wait, 69}},
        {"wrap, interval across it",
         kTimeout100,
         {100, 1, 0xFFFFFFF0u, 0xFFFFFFFFu},
         98,
         {Kind::Wait, 1}},
        {"negative T passed on unsigned",
         {0xFFFFFFFFu, 1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu},
         {1, 0, 0, 0},
         0,
         {Kind::Wait, kMaxDword}},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.what);
        const ReadWait got = NextReadWait(row.timeouts, row.progress, row.now);
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(row.expected.kind));
        EXPECT_EQ(got.ms, row.expected.ms);
    }
}

TEST(CommTimeoutRules, WriteLimitIsMultiplierTimesLengthPlusConstant) {
    EXPECT_EQ(WriteTimeLimit(kTimeout100, 5), 105u);
    EXPECT_EQ(WriteTimeLimit(kTimeoutOld100, 5), 70u);
    EXPECT_EQ(WriteTimeLimit(CommTimeouts{}, 5), std::nullopt);
}

// The rules as a read sees them on the fake's virtual clock: bytes arrive at chosen times, and
// the read ends with a count at an exact moment.
struct ScenarioRow {
    const char* what;
    CommTimeouts timeouts;
    std::uint32_t requested;
    std::vector<std::uint32_t> arrivals;  // ms after the read starts, one byte each
    std::uint32_t expectedCount;
    std::uint32_t expectedEnd;  // ms after the start
};

TEST(CommTimeoutRules, ReadsOnAVirtualClockEndWhenTheRulesSay) {
    const ScenarioRow rows[] = {
        {"silent line, one byte", kTimeout100, 1, {}, 0, 101},
        {"byte at once", kTimeout100, 1, {0}, 1, 0},
        {"byte after 60 ms", kTimeout100, 1, {60}, 1, 60},
        {"byte just inside T + 1", kTimeout100, 1, {101}, 1, 101},
        {"byte too late", kTimeout100, 1, {102}, 0, 101},
        {"14 bytes, 2 ms apart",
         kTimeout100,
         14,
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26},
         14,
         26},
        {"gap of T ends the read", kTimeout100, 50, {0, 10, 111}, 2, 110},
        {"TIMEOUTOLD keeps waiting over the gap", kTimeoutOld100, 5, {0, 10, 104}, 3, 105},
        {"total ends a slow sender", {0, 1, 10, 0, 0}, 3, {5, 12, 14}, 2, 13},
    };
    for (const ScenarioRow& row : rows) {
        SCOPED_TRACE(row.what);
        fake::FakeBackend fake;
        fake.SetClock(0xFFFFFFC0u);  // every scenario runs across the counter's wrap
        fake::FakeDevice& device = fake.AddPort("COM1");
        const Handle h = fake.OpenDevice("COM1");
        ASSERT_TRUE(fake.SetCommTimeouts(h, row.timeouts));
        for (std::uint32_t at : row.arrivals) {
            device.Answer({0x41}, at);
        }
        const std::uint32_t start = fake.Now();
        std::vector<std::uint8_t> buffer(row.requested);
        std::uint32_t count = 99;
        ASSERT_TRUE(fake.ReadFile(h, buffer.data(), row.requested, count));
        EXPECT_EQ(count, row.expectedCount);
        EXPECT_EQ(fake.Now() - start, row.expectedEnd);
    }
}

}  // namespace
}  // namespace kordel::platform
