// The wrong meter chosen: every protocol's frames, and the captures of today's meter, fed to
// every other protocol give no reading at all, so the user sees "no valid frame", never a
// plausible wrong value.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"
#include "tests/reader/protocols/FixtureTable.h"
#include "tests/reader/protocols/ProtocolCases.h"

namespace tessaro::protocols::testing {
namespace {

struct Source {
    std::string fixture;
    std::vector<std::vector<std::uint8_t>> frames;
};

std::vector<Source> AllSources() {
    std::vector<Source> sources;
    for (const auto& c : AllProtocols()) {
        bool seen = false;
        for (const auto& s : sources)
            seen = seen || s.fixture == c.fixture;
        if (seen)
            continue;
        Source s{c.fixture, {}};
        for (const auto& row : LoadFixture(c.fixture))
            s.frames.push_back(row.bytes);
        sources.push_back(std::move(s));
    }
    sources.push_back({"meter-frames",
                       {frames::StreamBytes("vc820_linux_5v_nosw"),
                        frames::StreamBytes("v_and_a_va18b_cable_ir_serial_usb")}});
    return sources;
}

TEST(WrongMeter, AnotherMetersFramesGiveNoReading) {
    const auto sources = AllSources();
    for (const auto& c : AllProtocols()) {
        for (const auto& source : sources) {
            if (source.fixture == c.fixture)
                continue;
            SCOPED_TRACE(source.fixture + " frames into " + c.name);
            auto meter = MakeProtocol(c.name);
            // Back to back, and each after a quiet line, so every boundary is tried.
            for (int pass = 0; pass < 2; ++pass) {
                for (const auto& frame : source.frames) {
                    if (pass == 1)
                        meter->TimeOut();
                    for (int repeat = 0; repeat < 3; ++repeat)
                        for (auto b : frame)
                            if (auto r = meter->FeedReading(b))
                                ADD_FAILURE()
                                    << "reading \"" << r->text << "\" " << UnitName(r->unit);
                }
            }
            EXPECT_EQ(meter->Counts().good, 0u);
        }
    }
}

}  // namespace
}  // namespace tessaro::protocols::testing
