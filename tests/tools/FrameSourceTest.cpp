// What tessaro-sim sends: the frames decode, through the production reader, to the display.
#include <gtest/gtest.h>

#include <cmath>

#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"
#include "tools/sim/FrameSource.h"

namespace tessaro::sim {
namespace {

struct Reader {
    testing::FakeKordel kordel;
    testing::FakePump pump;
    testing::FakeView view;
    mTessaro reader{kordel, pump, view};
    Reader() { kordel.portOpen = true; }
    std::string Decode(const std::vector<std::uint8_t>& bytes) {
        kordel.FeedRange(bytes);
        return reader.DecodeReading();
    }
};

TEST(FrameSource, FixedDisplayDecodesToItsValue) {
    Options options;
    options.mode = Options::Mode::Fixed;
    options.display = {"-1.234", "m V DC"};
    FrameSource source(options);
    for (long i = 0; i < 3; ++i) {
        Reader r;
        auto bytes = source.Next(i, i * 0.3);
        ASSERT_EQ(bytes.size(), 14u);
        EXPECT_EQ(r.Decode(bytes), "-.001234");
        EXPECT_EQ(frames::UnitText(r.reader.FrameBytes), "V DC");
    }
}

TEST(FrameSource, DemoValueChangesSlowly) {
    FrameSource source(Options{});
    double previous = -1;
    for (long i = 0; i < 200; ++i) {
        Reader r;
        std::string reading = r.Decode(source.Next(i, i * 0.3));
        double value = tessaro::LeadingNumber(reading);
        EXPECT_GE(value, 0.5) << reading;
        EXPECT_LE(value, 4.5) << reading;
        if (previous >= 0) {
            EXPECT_LT(std::abs(value - previous), 0.07) << "frame " << i;
        }
        previous = value;
    }
    EXPECT_EQ(FrameSource::DemoDisplay(0).lcd, "2.500");
    EXPECT_EQ(FrameSource::DemoDisplay(15).lcd, "4.500");
}

TEST(FrameSource, SilenceNoiseAndCutFrames) {
    Options silent;
    silent.mode = Options::Mode::Silent;
    EXPECT_TRUE(FrameSource(silent).Next(0, 0).empty());

    Options cut;
    cut.cutEvery = 2;
    FrameSource cutSource(cut);
    for (long i = 0; i < 6; ++i) {
        auto size = cutSource.Next(i, 0).size();
        if (i % 2 == 1) {
            EXPECT_GE(size, 1u);
            EXPECT_LE(size, 13u);
        } else {
            EXPECT_EQ(size, 14u);
        }
    }

    Options noisy;
    noisy.noiseEvery = 3;
    noisy.cutEvery = 2;
    FrameSource noisySource(noisy);
    std::vector<std::uint8_t> stream;
    for (long i = 0; i < 6; ++i) {
        auto bytes = noisySource.Next(i, 0);
        if (i == 2) {
            EXPECT_GE(bytes.size(), 15u);  // frame 3: whole, then noise
        }
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    // Whatever the noise and the cut frames did, the reader finds a whole frame among them.
    Reader r;
    r.kordel.FeedRange(stream);
    EXPECT_EQ(r.reader.DecodeReading(), "2.500 ");

    Options bad;
    bad.mode = Options::Mode::Fixed;
    bad.display = {"12.3", "V"};
    EXPECT_THROW(FrameSource{bad}, std::invalid_argument);
}

}  // namespace
}  // namespace tessaro::sim
