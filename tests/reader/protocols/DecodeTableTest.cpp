// Every protocol against its table of frames: each frame decodes to the reading the document
// or the meter's display gave, comes through the frame sync whole, and the reading encodes
// into a frame that decodes to the same reading again.
#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"
#include "tests/reader/protocols/FixtureTable.h"
#include "tests/reader/protocols/ProtocolCases.h"

namespace tessaro::protocols::testing {
namespace {

class DecodeTable : public ::testing::TestWithParam<ProtocolCase> {
  protected:
    std::unique_ptr<Protocol> meter = MakeProtocol(GetParam().name);
    std::vector<FixtureRow> rows = LoadFixture(GetParam().fixture);
};

TEST_P(DecodeTable, EachFrameGivesTheDisplayedReading) {
    ASSERT_NE(meter, nullptr);
    for (const auto& row : rows) {
        auto reading = meter->Decode(row.bytes);
        ASSERT_TRUE(reading.has_value()) << row.where << " does not check out";
        ExpectSameReading(row.expected, *reading, row.where);
    }
}

TEST_P(DecodeTable, FramesComeThroughTheSyncOneByOne) {
    meter->TimeOut();  // the line was quiet before the first frame
    std::size_t frames = 0;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.bytes.size(); ++i) {
            auto reading = meter->FeedReading(row.bytes[i]);
            EXPECT_EQ(reading.has_value(), i + 1 == row.bytes.size()) << row.where << " byte " << i;
            if (reading) {
                ++frames;
                ExpectSameReading(row.expected, *reading, row.where);
            }
        }
    }
    EXPECT_EQ(frames, rows.size());
    EXPECT_EQ(meter->Counts().good, rows.size());
    EXPECT_EQ(meter->Counts().bad, 0u);
}

TEST_P(DecodeTable, EncodedReadingsDecodeToThemselves) {
    for (const auto& row : rows) {
        Frame frame;
        ASSERT_NO_THROW(frame = meter->Encode(row.expected)) << row.where;
        auto again = meter->Decode(frame);
        ASSERT_TRUE(again.has_value()) << row.where << ": the encoded frame does not check out";
        ExpectSameReading(row.expected, *again, row.where + " (encoded)");
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, DecodeTable, ::testing::ValuesIn(AllProtocols()), CaseName);

}  // namespace
}  // namespace tessaro::protocols::testing
