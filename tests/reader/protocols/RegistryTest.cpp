// The registry: the names a user can choose, their line settings and polls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"

namespace tessaro::protocols {
namespace {

TEST(Registry, ListsEveryMeterWithItsSettings) {
    struct Expected {
        const char* name;
        const char* mode;
        const char* poll;  // nullptr: the meter sends by itself
    };
    const Expected expected[] = {
        {"lcd14", "2400,N,8,1", nullptr},
        {"fs9922", "2400,N,8,1", nullptr},
        {"es519xx-19200", "19200,O,7,1", nullptr},
        {"es519xx-2400", "2400,O,7,1", nullptr},
        {"ascii-d", "1200,N,7,2", "D"},
        {"ascii-d-600", "600,N,7,2", "D"},
        {"ut71x", "2400,O,7,1", nullptr},
    };
    const auto& meters = Meters();
    ASSERT_EQ(meters.size(), std::size(expected));
    EXPECT_EQ(meters.front().name, kDefaultMeter);
    for (std::size_t i = 0; i < meters.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(meters[i].name, expected[i].name);
        EXPECT_FALSE(meters[i].description.empty());
        EXPECT_EQ(meters[i].description.find('\n'), std::string_view::npos);
        auto meter = MakeProtocol(meters[i].name);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->Name(), meters[i].name);
        EXPECT_EQ(meter->Settings().ModeText(), expected[i].mode);
        ASSERT_EQ(meter->Poll().has_value(), expected[i].poll != nullptr);
        if (meter->Poll()) {
            EXPECT_EQ(meter->Poll()->request, expected[i].poll);
            EXPECT_GT(meter->Poll()->intervalMs, 0);
            EXPECT_GE(meter->Poll()->answerTimeoutMs, meter->Poll()->intervalMs);
        }
    }
}

TEST(Registry, UnknownNamesGiveNothingAndAliasesTheirMeter) {
    EXPECT_EQ(MakeProtocol("fs9921"), nullptr);
    EXPECT_EQ(MakeProtocol(""), nullptr);
    EXPECT_EQ(MakeProtocol("FS9922"), nullptr);
    auto alias = MakeProtocol("ascii-d-1200");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->Name(), "ascii-d");
}

TEST(Registry, EachCallMakesAnIndependentMeter) {
    auto a = MakeProtocol("fs9922");
    auto b = MakeProtocol("fs9922");
    a->TimeOut();
    for (std::uint8_t byte :
         {0x2B, 0x30, 0x30, 0x30, 0x30, 0x20, 0x30, 0x00, 0x00, 0x00, 0x80, 0x00, 0x0D, 0x0A})
        a->Feed(byte);
    EXPECT_EQ(a->Counts().good, 1u);
    EXPECT_EQ(b->Counts().good, 0u);
}

TEST(SerialSettings, ModeText) {
    EXPECT_EQ((SerialSettings{2400, 'N', 8, 1}).ModeText(), "2400,N,8,1");
    EXPECT_EQ((SerialSettings{19200, 'O', 7, 1}).ModeText(), "19200,O,7,1");
    EXPECT_EQ((SerialSettings{600, 'N', 7, 2}).ModeText(), "600,N,7,2");
    EXPECT_EQ((SerialSettings{9600, 'E', 7, 1.5}).ModeText(), "9600,E,7,1.5");
}

}  // namespace
}  // namespace tessaro::protocols
