// Frames in a stream: random bytes and a cut frame between good frames, and time-outs. Sync
// comes back within two frames, and nothing but the good frames gives a reading.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"
#include "tests/reader/protocols/FixtureTable.h"
#include "tests/reader/protocols/ProtocolCases.h"

namespace tessaro::protocols::testing {
namespace {

class Stream : public ::testing::TestWithParam<ProtocolCase> {
  protected:
    std::unique_ptr<Protocol> meter = MakeProtocol(GetParam().name);
    std::vector<FixtureRow> rows = LoadFixture(GetParam().fixture);

    void Send(const std::vector<std::uint8_t>& bytes, std::vector<std::string>& texts) {
        for (auto b : bytes)
            if (auto r = meter->FeedReading(b))
                texts.push_back(std::string(ReadingStateName(r->state)) + " " + r->text);
    }
    std::string Label(std::size_t i) const {
        const Reading& r = rows[i % rows.size()].expected;
        return std::string(ReadingStateName(r.state)) + " " + r.text;
    }
    const std::vector<std::uint8_t>& FrameOf(std::size_t i) const {
        return rows[i % rows.size()].bytes;
    }
};

TEST_P(Stream, NoiseAndACutFrameCostAtMostTwoFrames) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        meter->Reset();
        meter->TimeOut();  // the line was quiet before the first frame
        std::vector<std::string> texts;
        Send(FrameOf(0), texts);
        std::vector<std::uint8_t> noise(5 + random() % 40);
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random());
        Send(noise, texts);
        const auto& cut = FrameOf(1);
        Send({cut.begin(), cut.begin() + static_cast<long>(cut.size() / 2)}, texts);
        for (std::size_t i = 2; i <= 5; ++i)
            Send(FrameOf(i), texts);

        // The first frame, then at most frame 2 lost, then frames 3 to 5 in order.
        ASSERT_GE(texts.size(), 4u);
        ASSERT_LE(texts.size(), 5u);
        EXPECT_EQ(texts.front(), Label(0));
        std::vector<std::string> tail(texts.end() - 3, texts.end());
        EXPECT_EQ(tail, (std::vector<std::string>{Label(3), Label(4), Label(5)}));
        if (texts.size() == 5) {
            EXPECT_EQ(texts[1], Label(2));
        }
    }
}

TEST_P(Stream, ATimeOutInsideAFrameDiscardsIt) {
    meter->TimeOut();
    std::vector<std::string> texts;
    const auto& frame = FrameOf(0);
    Send({frame.begin(), frame.begin() + 5}, texts);
    auto badBefore = meter->Counts().bad;
    meter->TimeOut();
    EXPECT_EQ(meter->Counts().bad, badBefore + 1);
    Send({frame.begin() + 5, frame.end()}, texts);  // the rest of the frame after the gap
    Send(FrameOf(1), texts);
    Send(FrameOf(2), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{Label(1), Label(2)}));
}

TEST_P(Stream, ReadingBeginsInTheMiddleOfAFrame) {
    std::vector<std::string> texts;
    const auto& frame = FrameOf(0);
    Send({frame.begin() + 3, frame.end()}, texts);
    Send(FrameOf(1), texts);
    Send(FrameOf(2), texts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), Label(2));
    EXPECT_LE(texts.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, Stream, ::testing::ValuesIn(AllProtocols()), CaseName);

// The bytes of a capture's .tsv form (its times dropped), to hold the .bin form against.
std::vector<std::uint8_t> TimedStreamBytes(const std::string& name) {
    std::ifstream in(frames::StreamPath(name));
    std::vector<std::uint8_t> bytes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == 't')
            continue;
        std::istringstream fields(line);
        std::string time, hex;
        fields >> time >> hex;
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16)));
    }
    return bytes;
}

// Whole captures of today's meter (tests/fixtures/streams/), starting and ending in the middle
// of a frame.
TEST(CaptureStream, TodaysMeterReadsEveryWholeFrameOfACapture) {
    struct Capture {
        const char* name;
        const char* text;
        const char* unit;
        const char* annunciators;
    };
    for (const Capture& c :
         {Capture{"vc820_linux_5v_nosw", "04.99", "V", "DC AUTO"},
          Capture{"v_and_a_va18b_cable_ir_serial_usb", "0.001", "V", "AC AUTO"}}) {
        SCOPED_TRACE(c.name);
        auto meter = MakeProtocol("lcd14");
        auto bytes = frames::StreamBytes(c.name);
        EXPECT_EQ(bytes, TimedStreamBytes(c.name)) << "the .bin and .tsv forms differ";
        std::size_t readings = 0;
        for (auto b : bytes) {
            if (auto r = meter->FeedReading(b)) {
                ++readings;
                EXPECT_EQ(r->text, c.text);
                EXPECT_EQ(UnitName(r->unit), c.unit);
                EXPECT_EQ(r->annunciators.Text(), c.annunciators);
            }
        }
        std::size_t whole = 0;  // frame starts with all 14 bytes behind them
        for (std::size_t i = 0; i + 14 <= bytes.size(); ++i)
            whole += (bytes[i] >> 4) == 1;
        EXPECT_GE(whole, 13u);
        EXPECT_EQ(readings, whole);
        EXPECT_LE(meter->Counts().bad, 1u);
    }
}

}  // namespace
}  // namespace tessaro::protocols::testing
