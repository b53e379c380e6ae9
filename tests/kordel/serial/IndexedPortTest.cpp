#include <cstring>
#include <functional>

#include "FakeSerialFixture.h"

namespace kordel {
namespace {

using IndexedPort = FakeSerialTest;

TEST_F(IndexedPort, OpenSetsTheLinesBeforeTheTimeoutsAndReturnsTheHandle) {
    const std::int32_t handle = IX_OPENCOM(0, "COM1:9600,N,8,2");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(handle, Port::Slot(0).Handle());
    const std::vector<Event> expected = {
        {1000, EventKind::Opened, "COM1", 0},     {1000, EventKind::Configured, "COM1", 9600},
        {1000, EventKind::Rts, "COM1", 0},        {1000, EventKind::Dtr, "COM1", 1},
        {1000, EventKind::Timeouts, "COM1", 100},
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(com1->Settings().StopBits, platform::kTwoStopBits);

    // The device is held: neither another slot nor the single port can have it.
    EXPECT_EQ(IX_OPENCOM(1, "COM1:9600,N,8,2"), 0);
    EXPECT_EQ(Port::Slot(1).Handle(), 0);
    EXPECT_EQ(OPENCOM("COM1:9600,N,8,2"), 0);

    // Reopening a slot closes its own port only; HARD is not touched.
    HARD = 4;
    ASSERT_NE(IX_OPENCOM(0, "COM2:2400,N,8,1"), 0);
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(com2->IsOpen());
    EXPECT_EQ(HARD.load(), 4);
}

TEST_F(IndexedPort, RefusedSettingsKeepTheDeviceInItsSlot) {
    EXPECT_EQ(IX_OPENCOM(3, "COM1:2400,X,8,1"), 0);
    EXPECT_TRUE(com1->IsOpen());
    EXPECT_NE(Port::Slot(3).Handle(), 0);
    com2->SetTimeoutsAccepted(false);
    EXPECT_EQ(IX_OPENCOM(4, "COM2:2400,N,8,1"), 0);
    EXPECT_TRUE(com2->Dtr());  // the lines were set before the time-outs failed
    EXPECT_EQ(IX_CLOSECOM(3), 0);
    EXPECT_EQ(IX_OPENCOM(4, "COM9:2400,N,8,1"), 0);  // missing: the slot is emptied
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_FALSE(com2->IsOpen());
    EXPECT_EQ(Port::Slot(3).Handle(), 0);
    EXPECT_EQ(Port::Slot(4).Handle(), 0);
    EXPECT_EQ(IX_OPENCOM(5, "COM"), 0);
    EXPECT_EQ(IX_OPENCOM(5, nullptr), 0);
}

TEST_F(IndexedPort, AnIndexOutsideZeroToSevenChangesNothing) {
    ASSERT_NE(IX_OPENCOM(7, "COM1:2400,N,8,1"), 0);
    TakeLog();
    char buffer[16] = "untouched";
    for (std::int32_t index : {-1, 8, 9, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(IX_OPENCOM(index, "COM2:2400,N,8,1"), 0);
        EXPECT_EQ(IX_CLOSECOM(index), -1);
        EXPECT_EQ(IX_STRLENGTH(index, 5), -1);
        EXPECT_EQ(IX_TIMEOUT(index, 50), -1);
        EXPECT_EQ(IX_TIMEOUTOLD(index, 50), -1);
        EXPECT_EQ(IX_SENDBYTE(index, 1), -1);
        EXPECT_EQ(IX_READBYTE(index), -1);
        EXPECT_EQ(IX_SENDSTRING(index, "x"), 0);
        EXPECT_EQ(IX_READSTRING(index, buffer), 0);
        EXPECT_EQ(IX_RTS(index, 1), 0);
        EXPECT_EQ(IX_DTR(index, 1), 0);
        EXPECT_EQ(IX_TXD(index, 1), 0);
        EXPECT_EQ(IX_CTS(index), 0);
        EXPECT_EQ(IX_DCD(index), 0);
        EXPECT_EQ(IX_DSR(index), 0);
        EXPECT_EQ(IX_RI(index), 0);
        IX_STRREAD(index, buffer);
        EXPECT_STREQ(buffer, "untouched");
    }
    EXPECT_TRUE(fake.Log().empty());
    EXPECT_TRUE(com1->IsOpen());
    EXPECT_FALSE(com2->IsOpen());
}

TEST_F(IndexedPort, AnEmptySlotAnswersAtOnce) {
    char buffer[16] = "abcdefghijklmn";
    EXPECT_EQ(IX_CLOSECOM(3), 0);
    EXPECT_EQ(IX_READBYTE(2), 0);
    EXPECT_EQ(IX_SENDBYTE(2, 65), 0);
    EXPECT_EQ(IX_SENDSTRING(2, "abc"), 0);
    EXPECT_EQ(IX_READSTRING(2, buffer), 0);
    EXPECT_EQ(IX_RTS(2, 1), 0);
    EXPECT_EQ(IX_DSR(2), 0);
    EXPECT_EQ(IX_TIMEOUT(0, 50), -1);
    EXPECT_EQ(Port::Slot(0).Timeout(), 100);
    IX_STRREAD(2, buffer);
    EXPECT_STREQ(buffer, "");  // every byte read as 0: an empty text, not "Fehler"
    EXPECT_EQ(fake.Now(), 1000u);
    EXPECT_TRUE(fake.Log().empty());  // no wait, no pause

    ASSERT_NE(IX_OPENCOM(0, "COM1:2400,N,8,1"), 0);
    EXPECT_EQ(com1->Timeouts().ReadTotalTimeoutConstant, 100u);  // the refused 50 left no trace
}

TEST_F(IndexedPort, SlotsKeepTheirOwnTimeoutsAndLengths) {
    EXPECT_EQ(IX_STRLENGTH(0, 5), 14);
    EXPECT_EQ(IX_STRLENGTH(0, 3), 5);
    EXPECT_EQ(IX_STRLENGTH(1, 2), 14);
    EXPECT_EQ(STRLENGTH(7), 14);

    ASSERT_NE(IX_OPENCOM(4, "COM1:2400,N,8,1"), 0);
    ASSERT_NE(IX_OPENCOM(5, "COM2:2400,N,8,1"), 0);
    EXPECT_EQ(IX_TIMEOUTOLD(4, 250), 100);
    EXPECT_EQ(com1->Timeouts(), (platform::CommTimeouts{0, 1, 250, 10, 20}));
    EXPECT_EQ(IX_TIMEOUT(4, 100), 250);
    EXPECT_EQ(IX_TIMEOUT(5, 40), 100);
    EXPECT_EQ(Port::Slot(4).Timeout(), 100);
    EXPECT_EQ(Port::Slot(5).Timeout(), 40);
    EXPECT_EQ(Port::Single().Timeout(), 100);

    const std::uint32_t start = fake.Now();
    EXPECT_EQ(IX_READBYTE(5), -1);
    EXPECT_EQ(fake.Now() - start, 41u);
    IX_CLOSECOM(5);
    ASSERT_NE(IX_OPENCOM(5, "COM2:2400,N,8,1"), 0);
    EXPECT_EQ(com2->Timeouts(), (platform::CommTimeouts{40, 1, 40, 1, 40}));
}

TEST_F(IndexedPort, TransfersOnAnOpenSlot) {
    ASSERT_NE(IX_OPENCOM(2, "COM1:9600,N,8,2"), 0);
    TakeLog();
    EXPECT_NE(IX_SENDBYTE(2, 0x141), 0);
    EXPECT_EQ(IX_SENDSTRING(2, "hi"), 2);
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{1000, EventKind::Sent, "COM1", 0x41},
                                             {1000, EventKind::Pause, "", 2},
                                             {1002, EventKind::Sent, "COM1", 'h'},
                                             {1002, EventKind::Sent, "COM1", 'i'}}));
    com1->Answer({'o', 'k', '!', 0, 'z'});
    char buffer[16] = "  ";
    EXPECT_EQ(IX_READSTRING(2, buffer), 2);
    EXPECT_STREQ(buffer, "ok");
    EXPECT_EQ(IX_READBYTE(2), '!');
    IX_STRLENGTH(2, 2);
    std::strcpy(buffer, "xxxx");
    IX_STRREAD(2, buffer);
    EXPECT_EQ(buffer[0], 0);  // a received 0 ends the text early
    EXPECT_EQ(buffer[1], 'z');
    EXPECT_EQ(buffer[2], 0);
    std::strcpy(buffer, "xxxx");
    IX_STRREAD(2, buffer);
    EXPECT_STREQ(buffer, "Fehler");
    buffer[0] = 0;
    const std::uint32_t before = fake.Now();
    IX_STRREAD(2, buffer);  // an empty text: nothing done
    EXPECT_EQ(fake.Now(), before);
    IX_STRREAD(2, nullptr);

    EXPECT_NE(IX_RTS(2, 5), 0);
    EXPECT_TRUE(com1->Rts());
    EXPECT_NE(IX_DTR(2, 0), 0);
    EXPECT_FALSE(com1->Dtr());
    EXPECT_NE(IX_TXD(2, 1), 0);
    EXPECT_TRUE(com1->BreakOn());
    com1->SetModemStatus(0x10 | 0x80);
    EXPECT_EQ(IX_CTS(2), 1);
    EXPECT_EQ(IX_DCD(2), 1);
    EXPECT_EQ(IX_DSR(2), 0);
    EXPECT_EQ(IX_RI(2), 0);
    TakeLog();
    const std::uint32_t closing = fake.Now();
    EXPECT_EQ(IX_CLOSECOM(2), 0);
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{closing, EventKind::Closed, "COM1", 0}}));  // no wait
}

}  // namespace
}  // namespace kordel
