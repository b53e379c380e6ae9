/*
 * Drives the single-port calls of the C interface against fake devices and a fake clock, so that
 * results, device state and waiting times can be checked exactly. The calls act on the port behind
 * Port::Single(), and the fake logs each event with the clock's reading. The clock starts at 1000
 * and moves on when a call waits, and TakeLog empties the log, so expected values depend on the
 * calls made earlier in the same test.
 */
#include <cstring>

#include "FakeSerialFixture.h"

namespace kordel {
namespace {

using SinglePort = FakeSerialTest;

TEST_F(SinglePort, OpenConfiguresInTheDocumentedOrder) {
    HARD = 4;
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_NE(Port::Single().Handle(), 0);
    EXPECT_EQ(HARD.load(), 0);
    // The control block leaves both lines disabled, so DTR is raised by its own step, after the
    // configuration and the time-outs. All five events carry 1000 because opening does not wait.
    const std::vector<Event> expected = {
        {1000, EventKind::Opened, "COM1", 0},     {1000, EventKind::Configured, "COM1", 2400},
        {1000, EventKind::Timeouts, "COM1", 100}, {1000, EventKind::Rts, "COM1", 0},
        {1000, EventKind::Dtr, "COM1", 1},
    };
    EXPECT_EQ(TakeLog(), expected);
    const platform::Dcb& dcb = com1->Settings();
    EXPECT_EQ(dcb.fBinary, 1);
    EXPECT_EQ(dcb.fDtrControl, platform::kDtrControlDisable);
    EXPECT_EQ(dcb.fRtsControl, platform::kRtsControlDisable);
    EXPECT_EQ(dcb.fAbortOnError, 0);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, platform::kNoParity);
    EXPECT_EQ(dcb.StopBits, platform::kOneStopBit);
    // The multiplier of 1 adds a millisecond for each byte asked for, which is why a one-byte read
    // times out after 101 ms and not 100.
    EXPECT_EQ(com1->Timeouts(), (platform::CommTimeouts{100, 1, 100, 1, 100}));
    EXPECT_TRUE(com1->Dtr());
    EXPECT_FALSE(com1->Rts());

    // A second open with the same settings closes and reopens.
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    const auto log = TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].kind, EventKind::Closed);
    EXPECT_EQ(log[1].kind, EventKind::Opened);
}

// OPENCOM closes the old port first, so even a failing call costs the caller the port held before.
// Result 0 does not mean that nothing is open: a refused mode text leaves the device open and the
// handle set until CLOSECOM.
TEST_F(SinglePort, OpenFailuresCloseThePortBeforeOrKeepTheDeviceOpen) {
    struct Row {
        const char* what;
        const char* settings;
        int result;
        bool com1StaysOpen;
    };
    const Row rows[] = {
        {"missing device", "COM5:2400,N,8,1", 0, false},
        {"not a COM name", "LPT1:2400,N,8,1", 0, false},
        {"mode text refused", "COM1:2400,N,9,1", 0, true},
        {"empty mode text: no setting to refuse", "COM1:", 1, true},
        {"shorter than five characters", "COM1", 0, false},
        {"empty", "", 0, false},
        {"lower-case name", "com1:9600,N,8,2", 1, true},
        {"keyword form", "COM1:baud=19200 parity=N data=8 stop=2", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(OPENCOM("COM2:2400,N,8,1"), 1);
        HARD = 8;
        EXPECT_EQ(OPENCOM(row.settings), row.result);
        EXPECT_FALSE(com2->IsOpen());  // the port open before is closed whatever followed
        EXPECT_EQ(HARD.load(), 0);
        EXPECT_EQ(com1->IsOpen(), row.com1StaysOpen);
        EXPECT_EQ(Port::Single().Handle() != 0, row.com1StaysOpen);
        CLOSECOM();
        EXPECT_FALSE(com1->IsOpen());
        EXPECT_EQ(Port::Single().Handle(), 0);
    }
    EXPECT_EQ(OPENCOM(nullptr), 0);
}

TEST_F(SinglePort, ShortSettingsAreNotReadPastTheirEnd) {
    // Exactly four bytes, no terminator behind them inside the allocation: a read past the end
    // shows under AddressSanitizer.
    char* text = new char[4];
    // The fourth byte copied is the literal's terminator, so the text ends on the allocation's
    // last byte and its shortness must be noticed without reading index 4.
    std::memcpy(text, "COM", 4);
    EXPECT_EQ(OPENCOM(text), 0);
    delete[] text;
}

TEST_F(SinglePort, RefusedConfigurationOrTimeoutsLeaveTheDeviceOpen) {
    com1->SetConfigurable(false);
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 0);
    EXPECT_TRUE(com1->IsOpen());
    // With configuration accepted again, the second open gets as far as the time-outs, so its
    // failure comes from them alone.
    com1->SetConfigurable(true);
    com1->SetTimeoutsAccepted(false);
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 0);
    EXPECT_TRUE(com1->IsOpen());
    EXPECT_TRUE(fake.LogOf(EventKind::Dtr).empty());  // the lines come after the time-outs
    CLOSECOM();
    EXPECT_FALSE(com1->IsOpen());
}

TEST_F(SinglePort, ADeviceOpenElsewhereCannotBeOpened) {
    ASSERT_NE(IX_OPENCOM(0, "COM1:9600,N,8,2"), 0);
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 0);
    EXPECT_EQ(Port::Single().Handle(), 0);
    EXPECT_EQ(IX_OPENCOM(1, "COM1:9600,N,8,2"), 0);
    EXPECT_EQ(Port::Slot(1).Handle(), 0);
}

TEST_F(SinglePort, ReadByteWaitsTPlusOneAndNoLonger) {
    EXPECT_EQ(READBYTE(), -1);  // no port: at once
    EXPECT_EQ(fake.Now(), 1000u);
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_EQ(fake.Now(), 1101u);
    com1->Answer({0xFE}, 30);
    EXPECT_EQ(READBYTE(), 0xFE);
    EXPECT_EQ(fake.Now(), 1131u);
    // A device that is gone looks like a silent one: the read returns -1 after the full 101 ms,
    // taking the clock from 1131 to 1232.
    com1->Unplug();
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_EQ(fake.Now(), 1232u);
}

TEST_F(SinglePort, SendBytePacesTwoMillisecondsWithOrWithoutAPort) {
    EXPECT_EQ(SENDBYTE(65), 0);
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{1000, EventKind::Pause, "", 2}}));
    ASSERT_EQ(OPENCOM("COM1:9600,N,8,2"), 1);
    TakeLog();
    // Only the low eight bits go out: 321 is 256 + 65 and is sent as 65, and 0x1FF as 255.
    EXPECT_NE(SENDBYTE(321), 0);
    EXPECT_NE(SENDBYTE(0x1FF), 0);
    const std::vector<Event> expected = {
        {1002, EventKind::Sent, "COM1", 65},
        {1002, EventKind::Pause, "", 2},
        {1004, EventKind::Sent, "COM1", 255},
        {1004, EventKind::Pause, "", 2},
    };
    EXPECT_EQ(TakeLog(), expected);
    com1->SetWritable(false);
    // A failed write is paced too: four calls of 2 ms each bring the clock from 1000 to 1008.
    EXPECT_EQ(SENDBYTE(1), 0);
    EXPECT_EQ(fake.Now(), 1008u);
}

TEST_F(SinglePort, TimeoutNeedsAnOpenPortAndSurvivesAReopen) {
    // Without a port both calls report -1 and leave the stored value at 100; with one they return
    // the value they replace.
    EXPECT_EQ(TIMEOUT(50), -1);
    EXPECT_EQ(TIMEOUTOLD(50), -1);
    EXPECT_EQ(Port::Single().Timeout(), 100);
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(com1->Timeouts().ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(TIMEOUT(50), 100);
    EXPECT_EQ(com1->Timeouts(), (platform::CommTimeouts{50, 1, 50, 1, 50}));
    // TIMEOUTOLD fills the structure differently but stores its value in the same place as
    // TIMEOUT, so the reopen below applies 300 in the ordinary layout.
    EXPECT_EQ(TIMEOUTOLD(300), 50);
    EXPECT_EQ(com1->Timeouts(), (platform::CommTimeouts{0, 1, 300, 10, 20}));
    CLOSECOM();
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(com1->Timeouts(), (platform::CommTimeouts{300, 1, 300, 1, 300}));
    EXPECT_EQ(TIMEOUT(-1), 300);  // passed on unsigned, unchecked
    EXPECT_EQ(com1->Timeouts().ReadIntervalTimeout, 0xFFFFFFFFu);
}

TEST_F(SinglePort, FixedLengthRead) {
    EXPECT_EQ(STRLENGTH(5), 14);
    EXPECT_EQ(STRLENGTH(14), 5);
    char buffer[32];

    std::strcpy(buffer, "old");
    STRREAD(buffer);  // no port: the first byte times out at once
    EXPECT_STREQ(buffer, "Fehler");

    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    STRLENGTH(5);
    // Two of five bytes arrive, so the read fails as a whole: the text becomes "Fehler" and the
    // two bytes are consumed, not left for the next read.
    com1->Answer({'a', 'b'});
    std::strcpy(buffer, "xxxxxxxxxxxx");
    STRREAD(buffer);
    EXPECT_STREQ(buffer, "Fehler");
    EXPECT_EQ(com1->Pending(), 0u);

    com1->AnswerPaced({'1', '2', '3', '4', '5', '6'}, 0, 3);
    STRREAD(buffer);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(com1->Pending(), 1u);

    for (int length : {0, -3}) {
        SCOPED_TRACE(length);
        STRLENGTH(length);
        const std::uint32_t before = fake.Now();
        // The four marks lie where a terminator stored at text[length] would land: for -3 that is
        // guarded[1].
        char guarded[8] = {'?', '?', '?', '?', 'z', 'z', 'z', 0};
        STRREAD(guarded + 4);
        EXPECT_EQ(guarded[4], 0);
        EXPECT_EQ(std::string(guarded, 4), "????");  // nothing written in front of it
        EXPECT_EQ(fake.Now(), before);
    }
    STRREAD(nullptr);
}

TEST_F(SinglePort, StringsInOneTransfer) {
    // READSTRING takes the length of the text already in the buffer as the number of bytes to
    // read: five blanks ask for five, three arrive, and the last two blanks stay.
    char buffer[8] = "     ";
    EXPECT_EQ(SENDSTRING("AB"), 0);  // no port
    EXPECT_EQ(READSTRING(buffer), 0);
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    TakeLog();
    EXPECT_EQ(SENDSTRING(""), 0);
    EXPECT_EQ(SENDSTRING("AB"), 2);
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{1000, EventKind::Sent, "COM1", 'A'},
                                             {1000, EventKind::Sent, "COM1", 'B'}}));
    com1->Answer({'x', 'y', 'z'});
    EXPECT_EQ(READSTRING(buffer), 3);
    EXPECT_STREQ(buffer, "xyz  ");
    char empty[4] = "";
    const std::uint32_t before = fake.Now();
    EXPECT_EQ(READSTRING(empty), 0);
    EXPECT_EQ(fake.Now(), before);
    EXPECT_EQ(SENDSTRING(nullptr), 0);
    EXPECT_EQ(READSTRING(nullptr), 0);
}

TEST_F(SinglePort, ModemLinesAndFlushing) {
    EXPECT_EQ(RTS(1), 0);  // no port
    EXPECT_EQ(FLUSHIN(), 0);
    EXPECT_EQ(CTS(), 0);
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_NE(RTS(7), 0);
    EXPECT_TRUE(com1->Rts());
    EXPECT_NE(DTR(0), 0);
    EXPECT_FALSE(com1->Dtr());
    EXPECT_NE(TXD(2), 0);
    EXPECT_TRUE(com1->BreakOn());
    EXPECT_NE(TXD(0), 0);
    EXPECT_FALSE(com1->BreakOn());

    struct Row {
        std::uint32_t status;
        int cts, dsr, ri, dcd;
    };
    for (const Row& row : {Row{0, 0, 0, 0, 0}, Row{0x10, 1, 0, 0, 0}, Row{0x20, 0, 1, 0, 0},
                           Row{0x40, 0, 0, 1, 0}, Row{0x80, 0, 0, 0, 1}, Row{0xF0, 1, 1, 1, 1}}) {
        SCOPED_TRACE(row.status);
        com1->SetModemStatus(row.status);
        EXPECT_EQ(CTS(), row.cts);
        EXPECT_EQ(DSR(), row.dsr);
        EXPECT_EQ(RI(), row.ri);
        EXPECT_EQ(DCD(), row.dcd);
    }

    com1->Answer({1, 2});
    EXPECT_NE(FLUSHIN(), 0);
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_NE(FLUSHOUT(), 0);

    // A device without modem lines (a pseudo-terminal) fails the line calls only.
    com1->SetModemLinesWork(false);
    // All four status bits are set so that the zeros below can come only from the failing calls,
    // not from idle lines.
    com1->SetModemStatus(0xF0);
    EXPECT_EQ(RTS(1), 0);
    EXPECT_EQ(DTR(1), 0);
    EXPECT_EQ(TXD(1), 0);
    EXPECT_EQ(CTS(), 0);
    EXPECT_EQ(DCD(), 0);
    CLOSECOM();
    // OPENCOM sets both lines itself, yet still returns 1 here, so a failure of those steps does
    // not fail the open.
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
}

TEST_F(SinglePort, CloseWaitsOneMillisecondAndResetsHard) {
    CLOSECOM();  // nothing open: only the wait
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{1000, EventKind::Pause, "", 1}}));
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    HARD = 16;
    TakeLog();
    CLOSECOM();
    // The wait comes before the close: the pause starts at 1001 and the device closes at 1002.
    EXPECT_EQ(TakeLog(), (std::vector<Event>{{1001, EventKind::Pause, "", 1},
                                             {1002, EventKind::Closed, "COM1", 0}}));
    EXPECT_EQ(HARD.load(), 0);
    EXPECT_EQ(Port::Single().Handle(), 0);

    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    HARD = 1;
    Port::Single().Close();  // the close the box calls use does not wait
    EXPECT_EQ(HARD.load(), 0);
    EXPECT_TRUE(fake.LogOf(EventKind::Pause).empty());
}

}  // namespace
}  // namespace kordel
