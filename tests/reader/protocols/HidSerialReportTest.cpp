// The HID cable's reports turned back into the serial bytes a protocol reads: reports as the
// public descriptions of the UNI-T USB cable record them ("f0" and zeros when the line is
// quiet, "f1" and one character), and the speed's feature report.
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Registry.h"
#include "reader/protocols/hid/HidSerialReport.h"

namespace tessaro::protocols::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HidSerialReport, UnpacksTheCountedBytesOfAReport) {
    struct Case {
        Bytes report;
        std::optional<Bytes> bytes;
    };
    const Case cases[] = {
        {{0xF0, 0, 0, 0, 0, 0, 0, 0}, Bytes{}},
        {{0xF1, 0x2B, 0, 0, 0, 0, 0, 0}, Bytes{0x2B}},
        {{0xF3, 0x31, 0x32, 0x33, 0, 0, 0, 0}, Bytes{0x31, 0x32, 0x33}},
        {{0xF7, 1, 2, 3, 4, 5, 6, 7}, Bytes{1, 2, 3, 4, 5, 6, 7}},
        {{0xF1, 0x0D}, Bytes{0x0D}},   // a short read
        {{0xF3, 0x31}, std::nullopt},  // the count runs past the report
        {{0xF8, 1, 2, 3, 4, 5, 6, 7}, std::nullopt},
        {{0x01, 0x2B, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.report));
        EXPECT_EQ(UnpackReport(c.report), c.bytes);
    }
}

TEST(HidSerialReport, AFrameSentOneCharacterAReportReadsAsOnTheSerialLine) {
    const Bytes frame = {0x2B, 0x30, 0x31, 0x32, 0x33, 0x20, 0x31,
                         0x0A, 0x04, 0x00, 0x40, 0x00, 0x0D, 0x0A};
    auto meter = MakeProtocol("fs9922");
    meter->TimeOut();
    std::optional<Reading> reading;
    for (std::uint8_t c : frame) {
        for (const Bytes& report :
             {Bytes{0xF0, 0, 0, 0, 0, 0, 0, 0}, Bytes{0xF1, c, 0, 0, 0, 0, 0, 0}}) {
            auto bytes = UnpackReport(report);
            ASSERT_TRUE(bytes.has_value());
            for (auto b : *bytes)
                if (auto r = meter->FeedReading(b))
                    reading = r;
        }
    }
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->text, "0.123");
    EXPECT_EQ(UnitName(reading->unit), "A");
}

TEST(HidSerialReport, TheSpeedGoesLittleEndianAfterReportIdZero) {
    EXPECT_EQ(BaudFeatureReport(2400), (std::array<std::uint8_t, 6>{0x00, 0x60, 0x09, 0, 0, 0x03}));
    EXPECT_EQ(BaudFeatureReport(19200),
              (std::array<std::uint8_t, 6>{0x00, 0x00, 0x4B, 0, 0, 0x03}));
}

TEST(HidSerialReport, KnowsTheCablesByTheirUsbIds) {
    ASSERT_NE(FindKnownCable(0x04FA, 0x2490), nullptr);
    EXPECT_EQ(FindKnownCable(0x04FA, 0x2490)->chip, "Hoitek HE2325U");
    ASSERT_NE(FindKnownCable(0x1A86, 0xE008), nullptr);
    EXPECT_EQ(FindKnownCable(0x1A86, 0x7523), nullptr);  // a CH340, a serial port of its own
}

}  // namespace
}  // namespace tessaro::protocols::hid
