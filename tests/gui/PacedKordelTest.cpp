// The window's paced reads: after a read that had to wait for its byte, the next one first
// waits in the event pump for the rest of a frame's line time; the reader gets the same bytes,
// frames and time-outs as from the library itself.
#include "gui/PacedKordel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "reader/FrameReader.h"
#include "tests/form/Frames.h"
#include "tests/support/FakeWorld.h"

namespace tessaro::testing {
namespace {

using namespace std::chrono_literals;

// A line on which each byte takes `byteTime` to come (the read waits that long for it).
struct SlowLine {
    FakeKordel kordel;
    FakePump pump;
    std::vector<int> waits;  // every bounded wait of the pump, in ms
    PacedKordel paced{kordel, pump};

    explicit SlowLine(std::chrono::milliseconds byteTime) {
        kordel.afterRead = [byteTime](int v) {
            if (v >= 0)
                std::this_thread::sleep_for(byteTime);
        };
        pump.onWait = [this](int ms) {
            waits.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
    }
};

TEST(PacedKordel, AReadThatWaitedForItsByteLetsTheNextBytesGatherInTheEventPump) {
    SlowLine line(2ms);
    line.kordel.Feed({0x17, 0x29, -1, 0x3F});
    ASSERT_EQ(line.paced.OPENCOM("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(line.paced.READBYTE(), 0x17);
    EXPECT_TRUE(line.waits.empty()) << "the first read goes straight to the line";
    EXPECT_EQ(line.paced.READBYTE(), 0x29);
    int waited = 0;
    for (int ms : line.waits)
        waited += ms;
    EXPECT_GE(waited, 50) << "13 bytes at 2400 baud take 54 ms";
    EXPECT_LE(waited, 56);
    line.waits.clear();
    EXPECT_EQ(line.paced.READBYTE(), -1);  // waits first (0x29 waited), then the time-out
    EXPECT_FALSE(line.waits.empty());
    line.waits.clear();
    EXPECT_EQ(line.paced.READBYTE(), 0x3F);
    EXPECT_TRUE(line.waits.empty()) << "after a time-out the read goes on at once";
    EXPECT_EQ(line.kordel.reads, 4);
}

TEST(PacedKordel, BytesWaitingInTheBufferAndAClosedPortAreReadAtOnce) {
    SlowLine line(0ms);  // every byte already there
    line.kordel.FeedRange(kFrameMinus3541);
    line.paced.OPENCOM("COM1:2400,N,8,1");
    for (int v : kFrameMinus3541)
        EXPECT_EQ(line.paced.READBYTE(), v);
    line.paced.CLOSECOM();
    EXPECT_EQ(line.paced.READBYTE(), -1);
    EXPECT_TRUE(line.waits.empty());
}

TEST(PacedKordel, TheProgramEndingDuringTheWaitReadsNothingMore) {
    SlowLine line(2ms);
    line.kordel.Feed({0x17, 0x29});
    line.paced.OPENCOM("COM1:2400,N,8,1");
    line.paced.READBYTE();
    line.pump.onWait = [&](int) { line.pump.ending = true; };
    EXPECT_EQ(line.paced.READBYTE(), -1);
    EXPECT_EQ(line.kordel.reads, 1);
}

TEST(PacedKordel, TheReaderGetsTheSameFramesFromASlowLine) {
    SlowLine line(2ms);
    line.kordel.FeedRange(kFrame0854);
    line.kordel.FeedRange(kFrameMinus3541);
    FakeView view;
    mTessaro reader(line.paced, line.pump, view);
    line.paced.OPENCOM("COM1:19200,N,8,1");  // 7 ms waits, for a quick test
    EXPECT_EQ(reader.DecodeReading(), "0.854 ");
    EXPECT_EQ(reader.DecodeReading(), "-3.541 ");
    EXPECT_EQ(reader.GoodFrames, 2);
    EXPECT_EQ(reader.BadFrames, 0);
    EXPECT_EQ(view.Text("txtLink"), "E8");
    // Each byte waited for, so each read after the first gathered first; the reader's own
    // pumps went on as before.
    EXPECT_EQ(line.waits.size(), 27u);
}

TEST(PacedKordel, TheWaitIsTheLineTimeOfThirteenBytesAtTheOpenedRate) {
    EXPECT_EQ(PacedKordel::GatherMs("COM1:2400,N,8,1"), 55);
    EXPECT_EQ(PacedKordel::GatherMs("COM2:19200,N,8,1"), 7);
    EXPECT_EQ(PacedKordel::GatherMs("COM1:9600,N,8,2"), 14);
    EXPECT_EQ(PacedKordel::GatherMs(""), 55);
    EXPECT_EQ(PacedKordel::GatherMs("COM1:,N,8,1"), 55);
}

}  // namespace
}  // namespace tessaro::testing
