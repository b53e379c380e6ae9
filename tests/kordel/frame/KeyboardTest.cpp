// KBHIT, KBRESET, TASTE and MSGPUMP on the fake key-state table, message queue and tick count.
#include "kordel/interface/Keyboard.h"

#include <gtest/gtest.h>

#include <set>

#include "kordel.h"
#include "kordel/platform/fake/FakeBackend.h"

namespace kordel {
namespace {

using fake::EventKind;

constexpr std::uint8_t kVkA = 'A';
constexpr std::uint8_t kVkCapital = 20;

class Keyboard : public ::testing::Test {
  protected:
    Keyboard() {
        ResetKeyboardForTests();
        fake.SetClock(1000);  // well past the first dispatch's 10 ms
    }
    ~Keyboard() override { ResetKeyboardForTests(); }

    std::size_t Dispatched() const { return fake.LogOf(EventKind::Dispatched).size(); }

    fake::FakeBackend fake;
};

TEST_F(Keyboard, APressIsReportedOnceByTheKbhitAfterTheOneThatDispatchedIt) {
    EXPECT_EQ(KBHIT(), 0);  // nothing pressed; dispatches the (empty) queue
    fake.PostKeyPress(kVkA);
    fake.Advance(10);
    EXPECT_EQ(KBHIT(), 0);  // the press is only taken from the queue here
    EXPECT_EQ(Dispatched(), 2u);
    EXPECT_NE(fake.Keys()[kVkA], 0);
    fake.Advance(10);
    EXPECT_EQ(KBHIT(), -1);
    EXPECT_EQ(fake.Keys()[kVkA], 0);
    fake.Advance(10);
    EXPECT_EQ(KBHIT(), 0);
}

// Every code from 0 to 255 on its own: only the six exempt codes are neither counted nor
// cleared; Control, Alt and the left/right codes of Shift, Control and Alt count.
TEST_F(Keyboard, OnlyTheSixExemptCodesAreNeitherCountedNorCleared) {
    const std::set<int> exempt = {1, 2, 16, 20, 144, 145};
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const bool isExempt = exempt.count(code) != 0;
        EXPECT_EQ(IsExemptKey(code), isExempt);

        fake.Keys()[code] = 0x81;
        EXPECT_EQ(KBHIT(), isExempt ? 0 : -1);
        EXPECT_EQ(fake.Keys()[code], isExempt ? 0x81 : 0);

        fake.Keys()[code] = 0x01;
        EXPECT_EQ(KBRESET(), 0);
        EXPECT_EQ(fake.Keys()[code], isExempt ? 0x01 : 0);
        fake.Keys()[code] = 0;
    }
    for (int code : {17, 18, 160, 161, 162, 163, 164, 165}) {
        EXPECT_FALSE(IsExemptKey(code)) << code;
    }
}

TEST_F(Keyboard, CapsLockSwitchedOnIsNotReportedAndStaysOn) {
    fake.PostKeyPress(kVkCapital);
    EXPECT_EQ(KBHIT(), 0);
    ASSERT_EQ(fake.Keys()[kVkCapital], 0x01);  // toggled on by the press
    fake.Advance(10);
    EXPECT_EQ(KBHIT(), 0);
    EXPECT_EQ(KBRESET(), 0);
    EXPECT_EQ(fake.Keys()[kVkCapital], 0x01);
}

TEST_F(Keyboard, KbresetForgetsPressesAndDispatchesNothing) {
    fake.Keys()[kVkA] = 0x01;
    fake.PostKeyPress('B');
    EXPECT_EQ(KBRESET(), 0);
    EXPECT_EQ(fake.Keys()[kVkA], 0);
    EXPECT_EQ(fake.PendingMessages(), 2u);
    EXPECT_EQ(Dispatched(), 0u);
    EXPECT_EQ(KBHIT(), 0);  // the press was forgotten
}

TEST_F(Keyboard, MsgpumpTakesEveryWaitingMessageAtMostOncePer10Ms) {
    fake.PostKeyPress('1');
    fake.PostKeyPress('2');
    fake.PostKeyPress('3', 5);  // not waiting yet
    EXPECT_EQ(MSGPUMP(), 1);
    EXPECT_EQ(Dispatched(), 4u);
    EXPECT_EQ(LastDispatchForTests(), 1000);

    fake.Advance(9);
    EXPECT_EQ(MSGPUMP(), 0);  // within 10 ms: nothing taken although a message waits
    EXPECT_EQ(Dispatched(), 4u);
    fake.Advance(1);
    EXPECT_EQ(MSGPUMP(), 1);
    EXPECT_EQ(Dispatched(), 6u);
    EXPECT_EQ(MSGPUMP(), 0);
}

// The stored time is the low 16 bits of the tick read after the loop; differences are taken
// modulo 65536, so the throttle holds across the wrap from 65535 to 0 and across the 32-bit
// tick passing multiples of 65536.
TEST_F(Keyboard, ThrottleRunsOnTheLow16BitsAndSurvivesTheirWrap) {
    struct Row {
        std::uint32_t dispatchAt;
        std::uint32_t callAt;
        std::int32_t expected;
    };
    const Row rows[] = {
        {65530, 65539, 0},  // low bits 3: 9 ms after 65530 across the wrap
        {65530, 65540, 1},  // low bits 4: 10 ms
        {65535, 65536, 0},  // 1 ms, counter at 0
        {65535, 65545, 1},
        {0x0001FFF8, 0x00020001, 0},  // 9 ms, the second wrap
        {0x0001FFF8, 0x00020002, 1},
        {0xFFFFFFFA, 0x00000003, 0},  // the 32-bit tick wraps as well
        {0xFFFFFFFA, 0x00000004, 1},
        {100, 100 + 65536, 0},  // exactly 65536 ms later reads as 0 ms: skipped
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dispatchAt);
        SCOPED_TRACE(row.callAt);
        ResetKeyboardForTests();
        fake.SetClock(row.dispatchAt);
        // The first dispatch needs 10 ms since the initial 0; every start time here has that.
        ASSERT_EQ(MSGPUMP(), 1);
        EXPECT_EQ(LastDispatchForTests(), row.dispatchAt & 0xFFFF);
        fake.SetClock(row.callAt);
        EXPECT_EQ(MSGPUMP(), row.expected);
    }
}

TEST_F(Keyboard, MsgpumpStoresTheTickReadAfterItsLoop) {
    fake.SetTickStep(3);  // every read of the tick takes 3 ms
    fake.PostKeyPress(kVkA);
    EXPECT_EQ(MSGPUMP(), 1);
    EXPECT_EQ(LastDispatchForTests(), 1003);
}

TEST_F(Keyboard, InitiallyTheLastDispatchIs0) {
    fake.SetClock(9);
    EXPECT_EQ(MSGPUMP(), 0);
    fake.SetClock(10);
    EXPECT_EQ(MSGPUMP(), 1);
}

TEST_F(Keyboard, TasteWaitsForAPressAndReturns1) {
    fake.SetTickStep(1);  // time passes while TASTE polls
    fake.PostKeyPress(kVkA, 50);
    EXPECT_EQ(TASTE(), 1);
    EXPECT_GE(fake.Now(), 1050u);
    EXPECT_EQ(fake.Keys()[kVkA], 0);  // the KBHIT that saw it cleared it

    fake.Keys()[17] = 0x80;  // Control held down: seen at once
    EXPECT_EQ(TASTE(), 1);
}

}  // namespace
}  // namespace kordel
