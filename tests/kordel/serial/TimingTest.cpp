/*
 * Checks the stopwatch calls and the busy wait against a 32-bit millisecond clock that the tests
 * set by hand, above all where the clock wraps past 0xFFFFFFFF.
 */
#include "FakeSerialFixture.h"

namespace kordel {
namespace {

using Timing = FakeSerialTest;

TEST_F(Timing, StopwatchBeforeAndAfterTimeInit) {
    fake.SetClock(123456);
    EXPECT_EQ(TIMEREAD(), 123456);  // T0 is 0 until the first TIMEINIT
    EXPECT_DOUBLE_EQ(TIME(), 123.456);
    EXPECT_EQ(TIMEINIT(), 123456);
    EXPECT_EQ(TIMEREAD(), 0);
    fake.Advance(1500);
    EXPECT_EQ(TIMEREAD(), 1500);
    EXPECT_DOUBLE_EQ(TIME(), 1.5);
}

TEST_F(Timing, DifferencesHoldAcrossTheWrap) {
    struct Row {
        std::uint32_t init;
        std::uint32_t later;
        std::int32_t timeread;
        double time;
    };
    // Differences are taken modulo 2^32, so the first row gives 10 + 10 = 20 across the wrap.
    // TIMEREAD reads the difference as signed, TIME as unsigned: in the last row the same
    // 0xFFFFFFFF is -1 and 4294967.295 seconds.
    const Row rows[] = {
        {0xFFFFFFF6u, 0x0000000Au, 20, 0.020},
        {0xFFFFFFFFu, 0x00000000u, 1, 0.001},
        {0x10u, 0x8000000Fu, 0x7FFFFFFF, 2147483.647},
        {0x10u, 0x80000010u, -2147483647 - 1, 2147483.648},  // negative as signed after 2^31
        {0x10u, 0x0000000Fu, -1, 4294967.295},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.init);
        fake.SetClock(row.init);
        TIMEINIT();
        fake.SetClock(row.later);
        EXPECT_EQ(TIMEREAD(), row.timeread);
        EXPECT_DOUBLE_EQ(TIME(), row.time);
    }
}

TEST_F(Timing, DelayLastsTheRequestedTimeEvenAcrossTheWrap) {
    for (std::uint32_t start : {1000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0u}) {
        SCOPED_TRACE(start);
        fake.SetClock(start);
        DELAY(2);
        EXPECT_EQ(fake.Now() - start, 2u);
        DELAY(0);
        EXPECT_EQ(fake.Now() - start, 2u);
    }
    fake.SetClock(0xFFFFFFF0u);
    DELAY(100);
    // Sixteen of the 100 ms pass before the wrap, leaving 84.
    EXPECT_EQ(fake.Now(), 84u);
}

}  // namespace
}  // namespace kordel
