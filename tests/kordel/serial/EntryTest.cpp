#include "FakeSerialFixture.h"

namespace kordel {
namespace {

using Entry = FakeSerialTest;

TEST_F(Entry, CleanupClosesEveryPortAndResetsHardOnly) {
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    fake.AddPort("COM3");
    fake.AddPort("COM4");
    ASSERT_NE(IX_OPENCOM(6, "COM3:2400,N,8,1"), 0);
    ASSERT_NE(IX_OPENCOM(1, "COM4:2400,N,8,1"), 0);
    ASSERT_EQ(TIMEOUT(70), 100);
    STRLENGTH(3);
    IX_STRLENGTH(6, 4);
    HARD = 32;
    TIMEINIT();
    const std::uint32_t t0 = T0.load();
    TakeLog();

    EntryCleanup();

    const std::vector<Event> expected = {
        {1000, EventKind::Closed, "COM1", 0},  // the single port first
        {1000, EventKind::Closed, "COM4", 0},  // then the slots in ascending order
        {1000, EventKind::Closed, "COM3", 0},
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(Port::Single().Handle(), 0);
    EXPECT_EQ(Port::Slot(1).Handle(), 0);
    EXPECT_EQ(Port::Slot(6).Handle(), 0);
    EXPECT_EQ(HARD.load(), 0);
    EXPECT_EQ(Port::Single().Timeout(), 70);  // time-outs, lengths and T0 are not touched
    EXPECT_EQ(Port::Single().Length(), 3);
    EXPECT_EQ(Port::Slot(6).Length(), 4);
    EXPECT_EQ(T0.load(), t0);
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_EQ(fake.Now(), 1000u);  // at once: no port

    EntryCleanup();  // nothing open: harmless
    EXPECT_TRUE(fake.Log().empty());
}

}  // namespace
}  // namespace kordel
