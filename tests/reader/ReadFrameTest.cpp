// ReadFrame fed scripted bytes, time-outs, stop requests and the program's end at chosen pumps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using testing::FakeKordel;
using testing::FakePump;
using testing::FakeView;

constexpr int T = -1;  // a read time-out

// 1.234 V DC.
const std::vector<int> kFrame = {0x17, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
                                 0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
const std::string kFrameText = "705DB1F2700048";

struct Reader {
    FakeKordel kordel;
    FakePump pump;
    FakeView view;
    mTessaro reader{kordel, pump, view};
    std::vector<std::string> monitor;  // txtLink after every READBYTE
    Reader() {
        kordel.portOpen = true;
        pump.each = [this](int) {
            if (kordel.reads > 0)
                monitor.push_back(view.Text("txtLink"));
        };
    }
    std::vector<int> Cells() const { return {reader.FrameBytes.begin(), reader.FrameBytes.end()}; }
};

std::vector<int> CellsOf(std::vector<int> nibbles) {
    std::vector<int> cells(16, 0);
    for (std::size_t i = 0; i < nibbles.size(); ++i)
        cells[i + 1] = nibbles[i];
    return cells;
}

TEST(ReadFrame, CollectsACompleteFrame) {
    Reader r;
    r.kordel.FeedRange(kFrame);
    EXPECT_EQ(r.reader.ReadFrame(), kFrameText);
    EXPECT_EQ(r.kordel.reads, 14);
    EXPECT_EQ(r.pump.pumps, 14);  // one pump before every byte
    EXPECT_EQ(r.Cells(), CellsOf({7, 0, 5, 13, 11, 1, 15, 2, 7, 0, 0, 0, 4, 8}));
}

TEST(ReadFrame, SkipsToTheFirstFrameStart) {
    Reader r;
    r.kordel.Feed({0x9B, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8});  // the tail of a frame
    r.kordel.FeedRange(kFrame);
    EXPECT_EQ(r.reader.ReadFrame(), kFrameText);
    EXPECT_EQ(r.kordel.reads, 20);
}

TEST(ReadFrame, CountsConsecutiveTimeOuts) {
    Reader tenThenByte;
    for (int i = 0; i < 10; ++i)
        tenThenByte.kordel.Feed({T});
    tenThenByte.kordel.FeedRange(kFrame);
    EXPECT_EQ(tenThenByte.reader.ReadFrame(), kFrameText);

    Reader eleven;  // after a partly collected frame
    eleven.kordel.Feed({0x17, 0x20, 0x35});
    for (int i = 0; i < 11; ++i)
        eleven.kordel.Feed({T});
    eleven.kordel.FeedRange(kFrame);
    EXPECT_EQ(eleven.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(eleven.kordel.reads, 14);

    Reader silent;
    EXPECT_EQ(silent.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(silent.kordel.reads, 11);
    EXPECT_EQ(silent.kordel.now, 11 * 101);
}

// A frame counts only whole: every byte at its position, no time-out inside. Anything else is
// a bad frame, and reading resynchronises on the next start byte.
TEST(ReadFrame, OnlyWholeFramesCount) {
    struct Case {
        const char* what;
        std::vector<int> before;  // fed ahead of a whole frame
        int bad;                  // bad frames counted on the way
    };
    const Case cases[] = {
        {"time-outs inside a frame", {0x17, 0x20, 0x35, 0x4D, 0x5B, T, T, T, 0x61, 0x7F}, 1},
        {"a byte lost", {0x17, 0x20, 0x35, 0x5B, 0x61, 0x7F, 0x82, 0x97, 0xA0, 0xB0, 0xC0}, 1},
        {"a byte out of place", {0x17, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x9F, 0x82, 0x97}, 1},
        {"a new start inside a frame", {0x17, 0x20, 0x35, 0x4D, 0x5B, 0x1F, 0x20, 0x35}, 2},
        {"a byte 01h is no start", {0x01, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x7F, 0x82, 0x97}, 0},
        {"noise between frames", {0x00, 0xFF, 0x5B, 0xA0, 0x2E, T, 0xE8}, 0},
    };
    for (const auto& c : cases) {
        Reader r;
        r.kordel.FeedRange(c.before);
        r.kordel.FeedRange(kFrame);
        EXPECT_EQ(r.reader.ReadFrame(), kFrameText) << c.what;
        EXPECT_EQ(r.Cells(), CellsOf({7, 0, 5, 13, 11, 1, 15, 2, 7, 0, 0, 0, 4, 8})) << c.what;
        EXPECT_EQ(r.reader.BadFrames, c.bad) << c.what;
        EXPECT_EQ(r.reader.GoodFrames, 1) << c.what;
    }
}

TEST(ReadFrame, ACutFrameAtTheEndGivesNoFrame) {
    Reader r;  // the cable pulled in the middle of a frame, then silence
    r.kordel.Feed({0x17, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x7F});
    EXPECT_EQ(r.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(r.reader.BadFrames, 1);
}

// Bytes that never make a whole frame (line noise, every frame cut) end the call as a silent
// meter does, once they took as long on the line as eleven time-outs: about 267 bytes.
TEST(ReadFrame, NoValidFrameForElevenTimeOutsIsNoFrame) {
    Reader noise;
    for (int i = 0; i < 1000; ++i)
        noise.kordel.Feed({0x20 + i % 13});  // never a frame start
    EXPECT_EQ(noise.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(noise.kordel.reads, 267);

    Reader cut;  // every frame cut after ten bytes, a time-out between frames
    for (int i = 0; i < 40; ++i) {
        cut.kordel.FeedRange(std::vector<int>(kFrame.begin(), kFrame.begin() + 10));
        cut.kordel.Feed({T});
    }
    EXPECT_EQ(cut.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(cut.reader.GoodFrames, 0);
    EXPECT_GE(cut.reader.BadFrames, 7);
    EXPECT_LT(cut.kordel.reads, 11 * 11);
}

// A meter that pauses longer than a time-out between frames, one of its frames cut short: the
// first byte after each gap waited for the rest of it (87 ms here), which the gap's time-outs
// already counted, so the read goes on to the next whole frame within its eleven time-outs' time.
TEST(ReadFrame, ACutFrameBetweenLongPausesIsFollowedByTheNextFrame) {
    Reader r;
    bool afterTimeout = false;
    r.kordel.afterRead = [&afterTimeout](int v) {
        if (v >= 0 && afterTimeout)
            std::this_thread::sleep_for(std::chrono::milliseconds(87));
        afterTimeout = v < 0;
    };
    r.kordel.Feed({T, T, T, T, T});
    r.kordel.FeedRange(std::vector<int>(kFrame.begin(), kFrame.begin() + 7));
    r.kordel.Feed({T, T, T, T, T});
    r.kordel.FeedRange(kFrame);
    EXPECT_EQ(r.reader.ReadFrame(), kFrameText);
    EXPECT_EQ(r.reader.BadFrames, 1);
    EXPECT_FALSE(r.reader.NoValidFrame);
}

// Random bytes with the odd time-out, as a damaged line gives them, never make a frame: one
// would take a start byte followed by the 13 right high nibbles.
TEST(ReadFrame, RandomBytesNeverMakeAFrame) {
    Reader r;
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int v = static_cast<int>(seed >> 16 & 0xFF);
        r.kordel.Feed({v % 17 == 0 ? T : v});
    }
    while (!r.kordel.bytes.empty())
        EXPECT_EQ(r.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(r.reader.GoodFrames, 0);
    EXPECT_GT(r.reader.BadFrames, 1000);
}

TEST(ReadFrame, ByteMonitorShowsEveryValue) {
    Reader r;
    r.kordel.Feed({0x05, 0x1A, T, 0x00, 0xFF});
    r.kordel.FeedRange(kFrame);
    r.reader.ReadFrame();
    ASSERT_GE(r.monitor.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(r.monitor.begin(), r.monitor.begin() + 5),
              (std::vector<std::string>{"5", "1A", "FFFF", "0", "FF"}));
    EXPECT_EQ(r.view.Text("txtLink"), "E8");
}

TEST(ReadFrame, StopRequests) {
    Reader before;  // made before the call: no read at all
    before.reader.StopReading();
    EXPECT_EQ(before.reader.ReadFrame(), "STOP");
    EXPECT_EQ(before.kordel.reads, 0);

    Reader during;  // made in the third pump: that iteration still reads its byte
    during.kordel.FeedRange(kFrame);
    during.pump.at[3] = [&] {
        during.reader.StopReading();
        during.reader.ClosePort();
    };
    EXPECT_EQ(during.reader.ReadFrame(), "STOP");
    EXPECT_EQ(during.kordel.reads, 3);
    EXPECT_EQ(during.kordel.closeCount, 1);
    EXPECT_EQ(during.view.Text("txtLink"), "FFFF");  // the closed port answered at once

    Reader completing;  // the byte read after the request completes the frame
    completing.kordel.FeedRange(kFrame);
    completing.pump.at[14] = [&] { completing.reader.StopReading(); };
    EXPECT_EQ(completing.reader.ReadFrame(), kFrameText);
}

TEST(ReadFrame, ReturnsAtOnceWhenTheProgramEnds) {
    Reader r;
    r.kordel.FeedRange(kFrame);
    r.pump.at[4] = [&] { r.pump.ending = true; };
    EXPECT_EQ(r.reader.ReadFrame(), "STOP");
    EXPECT_EQ(r.kordel.reads, 3);
}

TEST(ReadFrame, WaitsInsteadOfSpinningOnAClosedPort) {
    Reader r;
    r.kordel.portOpen = false;
    EXPECT_EQ(r.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(r.kordel.reads, 11);
    EXPECT_EQ(r.pump.pumps, 11);
    EXPECT_GT(r.pump.waits, 0);  // every instant failure is followed by a bounded wait
}

TEST(ReadFrame, NestedReadsKeepTheirOwnCounters) {
    Reader r;
    // The outer read gets two bytes; a handler in its third pump runs a whole read of its own.
    r.kordel.Feed({0x17, 0x20});
    std::string inner;
    r.pump.at[3] = [&] {
        r.kordel.FeedRange(kFrame);
        inner = r.reader.ReadFrame().Text();
        r.kordel.FeedRange(std::vector<int>(kFrame.begin() + 2, kFrame.end()));
    };
    EXPECT_EQ(r.reader.ReadFrame(), kFrameText);
    EXPECT_EQ(inner, kFrameText);
}

// Another meter's frames (FS9922, whose flag byte 10h has the high nibble of a frame start)
// never make a frame: the read ends on the line-time limit and says that bytes came; a silent
// line says not.
TEST(ReadFrame, TellsAnotherMetersFramesFromASilentLine) {
    const std::vector<int> fs9922 = {0x2D, 0x30, 0x30, 0x35, 0x36, 0x20, 0x31,
                                     0x10, 0x00, 0x00, 0x80, 0x00, 0x0D, 0x0A};
    Reader wrong;
    wrong.kordel.whenEmpty = [&, i = std::size_t{0}]() mutable {
        const int v = i % 16 >= 14 ? T : fs9922[i % 16];
        ++i;
        return v;
    };
    EXPECT_EQ(wrong.reader.ReadFrame(), "ERROR");
    EXPECT_TRUE(wrong.reader.NoValidFrame);
    EXPECT_EQ(wrong.reader.GoodFrames, 0);
    EXPECT_EQ(wrong.reader.DecodeReading(), "");

    Reader silent;
    silent.reader.NoValidFrame = true;
    EXPECT_EQ(silent.reader.ReadFrame(), "ERROR");
    EXPECT_FALSE(silent.reader.NoValidFrame);
    silent.kordel.FeedRange(kFrame);
    silent.reader.NoValidFrame = true;
    EXPECT_EQ(silent.reader.ReadFrame(), kFrameText);
    EXPECT_FALSE(silent.reader.NoValidFrame);
}

}  // namespace
}  // namespace tessaro
