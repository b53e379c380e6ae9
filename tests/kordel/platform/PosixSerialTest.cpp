// The POSIX serial devices on pseudo-terminals: the test holds the master side, the library opens
// the slave as a serial port; and the POSIX clock.
#include "kordel/platform/posix/PosixClock.h"
#include "kordel/platform/posix/PosixSerial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/kordel/PseudoTerminal.h"

namespace kordel::platform::posix {
namespace {

using Pty = ::kordel::test::PseudoTerminal;

constexpr CommTimeouts kTimeout50{50, 1, 50, 1, 50};

TEST(PosixSerial, OpensAPseudoTerminalExclusively) {
    Pty pty;
    ASSERT_FALSE(std::string(pty.path()).empty());
    PosixSerial backend;
    const Handle h = backend.OpenPath(pty.path());
    ASSERT_GT(h, 2);
    EXPECT_EQ(backend.OpenPath(pty.path()), kInvalidHandle);  // same process, second open

    // Any other opener is held off by the lock, root included.
    const int other = ::open(pty.path(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }
    EXPECT_TRUE(backend.CloseHandle(h));
    EXPECT_FALSE(backend.CloseHandle(h));
    const Handle again = backend.OpenPath(pty.path());
    EXPECT_NE(again, kInvalidHandle);
    backend.CloseHandle(again);
}

TEST(PosixSerial, RefusesWhatIsNotAPortAndHandlesItDidNotGive) {
    PosixSerial backend;
    EXPECT_EQ(backend.OpenPath("/dev/null"), kInvalidHandle);
    EXPECT_EQ(backend.OpenPath("/nonexistent/tty"), kInvalidHandle);
    EXPECT_FALSE(backend.CloseHandle(0));
    EXPECT_FALSE(backend.CloseHandle(1));
    Dcb dcb;
    EXPECT_FALSE(backend.GetCommState(0, dcb));
    std::uint32_t count = 7;
    std::uint8_t b = 0;
    EXPECT_FALSE(backend.ReadFile(0, &b, 1, count));
    EXPECT_EQ(count, 0u);
}

TEST(PosixSerial, ConfiguresMovesBytesAndReportsModemLinesAsFailing) {
    Pty pty;
    PosixSerial backend;
    const Handle h = backend.OpenPath(pty.path());
    ASSERT_NE(h, kInvalidHandle);
    Dcb dcb;
    ASSERT_TRUE(backend.GetCommState(h, dcb));
    ASSERT_TRUE(backend.BuildCommDcb("2400,N,8,1", dcb));
    EXPECT_TRUE(backend.SetCommState(h, dcb));
    Dcb read;
    ASSERT_TRUE(backend.GetCommState(h, read));
    EXPECT_EQ(read.BaudRate, 2400u);
    for (const char* mode : {"14400,E,7,2", "256000,N,8,1", "115200,M,8,1"}) {
        SCOPED_TRACE(mode);
        Dcb other = dcb;
        ASSERT_TRUE(backend.BuildCommDcb(mode, other));
        EXPECT_TRUE(backend.SetCommState(h, other));  // rates without a Bxxx constant too
        ASSERT_TRUE(backend.GetCommState(h, read));
        EXPECT_EQ(read, other);
    }
    ASSERT_TRUE(backend.SetCommState(h, dcb));
    Dcb bad = dcb;
    bad.ByteSize = 9;
    EXPECT_FALSE(backend.SetCommState(h, bad));
    ASSERT_TRUE(backend.SetCommTimeouts(h, kTimeout50));

    // A pseudo-terminal has no modem lines: the calls fail, nothing else does.
    std::uint32_t status = 99;
    EXPECT_FALSE(backend.GetCommModemStatus(h, status));
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(backend.EscapeCommFunction(h, kSetDtr));
    EXPECT_FALSE(backend.EscapeCommFunction(h, kClrRts));
    EXPECT_FALSE(backend.SetCommBreak(h));
    EXPECT_FALSE(backend.ClearCommBreak(h));

    std::uint32_t count = 0;
    ASSERT_TRUE(backend.WriteFile(h,
                                  "\x01\xFF"
                                  "A",
                                  3, count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(backend.TransmitCommChar(h, 0));
    EXPECT_EQ(pty.Drain(), std::string("\x01\xFF"
                                       "A\0",
                                       4));

    ASSERT_EQ(::write(pty.master(), "xyz", 3), 3);
    char in[8] = {};
    ASSERT_TRUE(backend.ReadFile(h, in, 3, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(in, 3), "xyz");

    ASSERT_EQ(::write(pty.master(), "q", 1), 1);
    ::usleep(20000);
    EXPECT_TRUE(backend.PurgeComm(h, kPurgeRxClear));
    ASSERT_TRUE(backend.ReadFile(h, in, 1, count));
    EXPECT_EQ(count, 0u);  // dropped, and the read timed out
    backend.CloseHandle(h);
}

// A pseudo-terminal keeps 8 bits without parity whatever is asked; 7-bit framings at the
// speed the line already has (where nothing else changes) are taken as they are at any other.
TEST(PosixSerial, APseudoTerminalTakesSevenBitFramingsAtItsOwnSpeed) {
    Pty pty;
    PosixSerial backend;
    const Handle h = backend.OpenPath(pty.path());
    ASSERT_NE(h, kInvalidHandle);
    Dcb dcb;
    ASSERT_TRUE(backend.GetCommState(h, dcb));
    for (const char* mode : {"2400,N,8,1", "2400,O,7,1", "2400,O,7,1", "19200,O,7,1", "19200,E,7,1",
                             "1200,N,7,2", "1200,N,7,2", "2400,N,8,1"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(backend.BuildCommDcb(mode, dcb));
        EXPECT_TRUE(backend.SetCommState(h, dcb));
        Dcb read;
        ASSERT_TRUE(backend.GetCommState(h, read));
        EXPECT_EQ(read, dcb);
    }
    std::uint32_t count = 0;
    ASSERT_TRUE(backend.WriteFile(h, "D", 1, count));
    EXPECT_EQ(pty.Drain(), "D");
    backend.CloseHandle(h);
}

TEST(PosixSerial, HungUpDeviceWaitsOutTheTimeoutInsteadOfReturningAtOnce) {
    Pty pty;
    PosixSerial backend;
    const Handle h = backend.OpenPath(pty.path());
    ASSERT_NE(h, kInvalidHandle);
    ASSERT_TRUE(backend.SetCommTimeouts(h, kTimeout50));
    pty.CloseMaster();  // the cable is pulled
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::uint8_t b = 0;
        std::uint32_t count = 9;
        backend.ReadFile(h, &b, 1, count);
        EXPECT_EQ(count, 0u);
        // A lower bound only: the read must not come back before its time-out.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    }
    backend.CloseHandle(h);
}

TEST(PosixSerial, AByteArrivingDuringTheWaitEndsTheWait) {
    Pty pty;
    PosixSerial backend;
    const Handle h = backend.OpenPath(pty.path());
    ASSERT_NE(h, kInvalidHandle);
    ASSERT_TRUE(backend.SetCommTimeouts(h, {5000, 1, 5000, 1, 5000}));
    std::thread sender([&] {
        ::usleep(20000);
        ASSERT_EQ(::write(pty.master(), "k", 1), 1);
    });
    const auto start = std::chrono::steady_clock::now();
    std::uint8_t b = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(backend.ReadFile(h, &b, 1, count));
    const auto waited = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(b, 'k');
    // The read is woken by the byte, not by the end of its 5 s time-out.
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    backend.CloseHandle(h);
}

TEST(PosixSerial, OpensComNamesThroughTheEnvironment) {
    Pty pty;
    setenv("KORDEL_COM7", pty.path(), 1);
    PosixSerial backend;
    const Handle h = backend.OpenDevice("COM7");
    EXPECT_NE(h, kInvalidHandle);
    EXPECT_EQ(backend.OpenDevice("COM7"), kInvalidHandle);
    backend.CloseHandle(h);
    unsetenv("KORDEL_COM7");
    EXPECT_EQ(backend.OpenDevice("COM10"), kInvalidHandle);
}

TEST(PosixClock, CounterIsMonotonicMillisecondsAndBusyWaitHoldsItsLength) {
    PosixClock clock;
    const std::uint32_t start = clock.TimeGetTime();
    clock.BusyWait(start, 3);
    EXPECT_GE(static_cast<std::uint32_t>(clock.TimeGetTime() - start), 3u);
    const std::uint32_t now = clock.TimeGetTime();
    clock.BusyWait(now, 0);  // one more reading, then back
}

}  // namespace
}  // namespace kordel::platform::posix
