// What tessaro-sim sends: the frames decode, through the production reader, to the display.
#include <gtest/gtest.h>

#include <cmath>

#include "reader/NumberText.h"
#include "reader/protocols/Registry.h"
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

// Another meter's frames come from its protocol's encoder and decode back through it: the demo
// (its volts in the digits the meter shows) and a fixed display with its symbols.
TEST(FrameSource, OtherMetersFramesDecodeThroughTheirProtocol) {
    for (const auto& meter : protocols::Meters()) {
        if (meter.name == protocols::kDefaultMeter)
            continue;
        SCOPED_TRACE(std::string(meter.name));
        auto decoder = protocols::MakeProtocol(meter.name);
        Options demo;
        demo.meter = std::string(meter.name);
        FrameSource source(demo);
        ASSERT_NE(source.Protocol(), nullptr);
        for (double t : {0.0, 15.0, 45.0}) {
            const auto frame = source.Next(0, t);
            auto reading = decoder->Decode(frame);
            ASSERT_TRUE(reading.has_value());
            EXPECT_NEAR(reading->value, 2.5 + 2 * std::sin(2 * 3.14159265358979 * t / 60), 1e-3);
            EXPECT_EQ(reading->unit, protocols::Unit::Volt);
            EXPECT_TRUE(reading->annunciators.Has(protocols::Annunciator::DC));
        }
    }
    Options fixed;
    fixed.meter = "es519xx-19200";
    fixed.mode = Options::Mode::Fixed;
    fixed.display = {"12.345", "k Ohm AUTO"};
    auto reading = protocols::MakeProtocol("es519xx-19200")->Decode(FrameSource(fixed).Next(0, 0));
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->text, "12.345");
    EXPECT_EQ(reading->prefix, protocols::Prefix::Kilo);
    EXPECT_EQ(reading->annunciators.Text(), "AUTO");

    // On a 7-bit line the noise is 7-bit characters.
    Options noisy;
    noisy.meter = "ut71x";
    noisy.noiseEvery = 1;
    FrameSource noise(noisy);
    for (long i = 0; i < 20; ++i)
        for (auto b : noise.Next(i, 0))
            EXPECT_LT(b, 0x80);
}

TEST(FrameSource, ParsesAnotherMetersDisplayAndSymbols) {
    const auto r = ParseReading({"-1.234", "m V DC delta HOLD"});
    EXPECT_EQ(r.state, protocols::ReadingState::Value);
    EXPECT_DOUBLE_EQ(r.value, -0.001234);
    EXPECT_EQ(r.annunciators.Text(), "DC HOLD REL");
    EXPECT_EQ(ParseReading({"OL", "M Ohm"}).state, protocols::ReadingState::Overload);
    EXPECT_EQ(ParseReading({"", ""}).state, protocols::ReadingState::Blank);
    EXPECT_EQ(ParseReading({"0026.4", "degC"}).unit, protocols::Unit::Celsius);
    for (const frames::Display& bad : {frames::Display{"1.2.3", "V"}, frames::Display{"12", "Volt"},
                                       frames::Display{"-_1.23", "V"}})
        EXPECT_THROW(ParseReading(bad), std::invalid_argument) << bad.lcd << " " << bad.symbols;
    Options unknown;
    unknown.meter = "vc820";
    EXPECT_THROW(FrameSource{unknown}, std::invalid_argument);
}

}  // namespace
}  // namespace tessaro::sim
