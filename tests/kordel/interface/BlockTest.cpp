// Block acquisition: definition, trigger, start, header and data transfer, header numbers.
#include <vector>

#include "kordel/include/kordel.h"
#include "kordel/serial/State.h"
#include "tests/kordel/interface/BoxFixture.h"

namespace kordel::test {
namespace {

using fake::BoxKind;
using fake::BoxModel;

// Puts the space between items and not at the ends, so callers add their own around the result
// when they build an expected trace. Zero times gives an empty string.
std::string Repeat(const std::string& item, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += (i > 0 ? " " : "") + item;
    }
    return out;
}

TEST_F(BoxFixture, BlockdefOnBothBoxesAndOnOthers) {
    UseBox(BoxKind::Orvat);
    // The count goes out high byte first (0 100), channel bits 0 and 2 become 1 0 3 0, and the
    // interval is stored less the number of channels: 10 - 2 = 8.
    BLOCKDEF(100, 5, 10);
    EXPECT_EQ(Sent(), ResetTrace() + " 112 0 100 1 0 3 0 0 0 128 128 0 8 2 1 ~2");
    EXPECT_EQ(box_->definition,
              (std::vector<std::uint8_t>{0, 100, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1}));

    box::ClosePort();
    fake_.RemovePort("COM2");
    UseBox(BoxKind::Palind);
    // The Palind gets the same count, channels and interval in eight bytes, without the Orvat's 0
    // 0 128 128 and trailing 2 1.
    BLOCKDEF(100, 5, 10);
    EXPECT_EQ(Sent(), ResetTrace() + " 1 ~2 0 100 ~2 1 0 3 0 ~2 0 8 ~10");

    // Count and stored interval keep their low 16 bits; channel bits above 3 are ignored.
    fake_.ClearLog();
    // 0x12345 keeps 0x2345, sent as 35 69. 0xF8 keeps bit 3, so just the fourth channel is set,
    // and the stored interval is 2 - 1 = 1.
    BLOCKDEF(0x12345, 0xF0 | 8, 2);
    EXPECT_EQ(Sent(), ResetTrace() + " 1 ~2 35 69 ~2 0 0 0 4 ~2 0 1 ~10");
    fake_.ClearLog();
    BLOCKDEF(1, 15, 0);  // 0 - 4 channels wraps to 65532
    EXPECT_EQ(Sent(), ResetTrace() + " 1 ~2 0 1 ~2 1 2 3 4 ~2 255 252 ~10");

    // With HARD at 0 the reset still goes out, but no definition follows it.
    HARD = 0;
    fake_.ClearLog();
    BLOCKDEF(100, 5, 10);
    EXPECT_EQ(Sent(), ResetTrace());
}

// Modes 1 and 4 send 114 + mode and then the value; modes 5 and 6 send their command alone and
// drop the value.
TEST_F(BoxFixture, BlocktriggerOnlyOnTheOrvatWithModesOneToSix) {
    const struct {
        std::int32_t hard, value, mode;
        const char* sent;
    } rows[] = {
        {4, 50, 1, "115 50"}, {4, 50, 4, "118 50"}, {4, 50, 5, "119"}, {4, 50, 6, "120"},
        {4, 50, 0, ""},       {4, 50, 7, ""},       {8, 50, 5, ""},    {64, 50, 1, ""},
    };
    // The Orvat stays attached for all rows. Changing HARD is enough to silence the 8 and 64 rows,
    // so the choice rests on the type set and not on the box connected.
    UseBox(BoxKind::Orvat);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.hard) + " mode " + std::to_string(row.mode));
        HARD = row.hard;
        fake_.ClearLog();
        BLOCKTRIGGER(row.value, row.mode);
        EXPECT_EQ(Sent(), row.sent);
    }
}

// Type 4 starts without a reset, type 8 resets first, and type 16 sends no byte, yet all three end
// with the same ~100.
TEST_F(BoxFixture, BlockstartPerType) {
    UseBox(BoxKind::Orvat);
    BLOCKSTART();
    EXPECT_EQ(Sent(), "113 ~100");
    EXPECT_TRUE(box_->recordingStarted);

    HARD = 8;
    fake_.ClearLog();
    BLOCKSTART();
    EXPECT_EQ(Sent(), ResetTrace() + " 10 ~6 9 ~100");

    HARD = 16;
    fake_.ClearLog();
    BLOCKSTART();
    EXPECT_EQ(Sent(), "~100");
}

TEST_F(BoxFixture, BlockinfoFetchesTheHeader) {
    BoxModel& orvat = UseBox(BoxKind::Orvat);
    orvat.definition = {0, 100, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1};
    std::vector<std::uint8_t> header(16, 0xEE);
    // The answer to 114 is already the first of the 14 definition bytes, so 13 requests fetch the
    // rest and the 0 closes the transfer. Bytes 14 and 15 are added by the library: 2 channels in
    // use, and the low byte of the block count, 0x103 giving 3.
    EXPECT_EQ(BLOCKINFO(header.data(), 0x103), 15);
    EXPECT_EQ(Sent(), ResetTrace() + " 114 " + Repeat("1", 13) + " 0");
    EXPECT_EQ(header,
              (std::vector<std::uint8_t>{0, 100, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1, 2, 3}));
    // Adds the channels back to the stored interval, 8 + 2 = 10, undoing the subtraction made by
    // BLOCKDEF.
    EXPECT_EQ(ZEITINTERVALL(header.data()), 10);
    EXPECT_EQ(BLOCKZAHL(header.data()), 3);

    box::ClosePort();
    fake_.RemovePort("COM2");
    BoxModel& palind = UseBox(BoxKind::Palind);
    palind.definition = {0, 100, 1, 0, 3, 0, 0, 8};
    header.assign(16, 0xEE);
    // Here command 2 yields no definition byte, so all eight need a request of their own. Channel
    // and block counts follow at bytes 8 and 9, and the buffer is cleared up to byte 15, so a
    // Palind caller also needs room for 16 bytes.
    EXPECT_EQ(BLOCKINFO(header.data(), 2), 8);
    EXPECT_EQ(Sent(), ResetTrace() + " 2 ~4 " + Repeat("1", 8) + " 0");
    EXPECT_EQ(header,
              (std::vector<std::uint8_t>{0, 100, 1, 0, 3, 0, 0, 8, 2, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ZEITINTERVALL(header.data()), 10);
}

TEST_F(BoxFixture, BlockinfoStopsAtTheFirstMissingAnswer) {
    BoxModel& orvat = UseBox(BoxKind::Orvat);
    orvat.definition = {0, 100, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1};
    orvat.answersLeft = 4;  // 114's answer and three more
    std::vector<std::uint8_t> header(16, 0xEE);
    // The fourth request goes unanswered and ends the transfer. The buffer was cleared beforehand,
    // so the four bytes received stay and the rest, channel and block counts included, reads 0.
    EXPECT_EQ(BLOCKINFO(header.data(), 1), -1);
    EXPECT_EQ(Sent(), ResetTrace() + " 114 1 1 1 1");  // no closing 0
    EXPECT_EQ(header,
              (std::vector<std::uint8_t>({0, 100, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));

    // No answer to 114 at all stores 255 in byte 0.
    orvat.answersLeft = 0;
    header.assign(16, 0xEE);
    EXPECT_EQ(BLOCKINFO(header.data(), 1), -1);
    EXPECT_EQ(header[0], 255);
    EXPECT_EQ(header[1], 0);
}

TEST_F(BoxFixture, BlockinfoAndBlockeinRefuseOtherTypesAndNull) {
    UseBox(BoxKind::Orvat);
    // Null is refused before the reset, so not a single byte reaches the box.
    EXPECT_EQ(BLOCKINFO(nullptr, 1), -1);
    EXPECT_EQ(BLOCKEIN(nullptr, 1), -1);
    EXPECT_EQ(Sent(), "");
    std::vector<std::uint8_t> buffer(30720, 0xEE);
    // 5 contains the Orvat's bit 4 but is refused as well: HARD is compared as a whole value, not
    // as a set of bits. A refused call does not even clear the buffer.
    for (std::int32_t hard : {0, 1, 16, 32, 64, 5}) {
        HARD = hard;
        BLOCKINFO(buffer.data(), 1);
        BLOCKEIN(buffer.data(), 1);
    }
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(30720, 0xEE));
}

// Header and data of a small recording: 3 measurements of 2 channels in 2 blocks.
TEST_F(BoxFixture, BlockeinFetchesHeaderAndData) {
    BoxModel& orvat = UseBox(BoxKind::Orvat);
    orvat.definition = {0, 3, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1};
    std::vector<std::uint8_t> buffer(30720, 0xEE);
    // 3 measurements x 2 channels x 2 blocks are 12 data bytes; the result adds a fixed 18 for the
    // Orvat and 11 for the Palind.
    EXPECT_EQ(BLOCKEIN(buffer.data(), 2), 12 + 18);
    EXPECT_EQ(Sent(), ResetTrace() + " 114 " + Repeat("1", 13) + " " + Repeat("1", 13) + " 0");
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 16),
              (std::vector<std::uint8_t>{0, 3, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1, 2, 2}));
    // One answer more than the 12 data bytes is requested, and it is stored too when there is
    // room: it lands at offset 28, and zeros begin at 29.
    for (int i = 0; i <= 12; ++i) {
        EXPECT_EQ(buffer[16 + i], BoxModel::SampleAt(i)) << i;
    }
    EXPECT_EQ(buffer[29], 0);
    EXPECT_EQ(buffer[30719], 0);

    box::ClosePort();
    fake_.RemovePort("COM2");
    BoxModel& palind = UseBox(BoxKind::Palind);
    palind.definition = {0, 3, 1, 0, 3, 0, 0, 8};
    std::vector<std::uint8_t> small(6146, 0xEE);
    EXPECT_EQ(BLOCKEIN(small.data(), 2), 12 + 11);
    EXPECT_EQ(Sent(), ResetTrace() + " 2 ~4 " + Repeat("1", 8) + " " + Repeat("1", 13) + " 0");
    // The Palind's data starts right after its ten header bytes, so the extra answer sits at
    // offset 22.
    for (int i = 0; i <= 12; ++i) {
        EXPECT_EQ(small[10 + i], BoxModel::SampleAt(i)) << i;
    }
    EXPECT_EQ(small[23], 0);
}

TEST_F(BoxFixture, BlockeinCapsTheLengthAndBoundsTheStorage) {
    const struct {
        const char* name;
        BoxKind kind;
        std::vector<std::uint8_t> definition;
        std::int32_t blocks;
        std::int32_t requests;  // data answers asked for: n + 1
        std::int32_t result;
    } rows[] = {
        // 1000 x 4 x 20 = 80000, modulo 65536 = 14464, below the cap.
        {"Orvat modulo",
         BoxKind::Orvat,
         {3, 232, 1, 2, 3, 4, 0, 0, 128, 128, 0, 16, 2, 1},
         20,
         14465,
         14464 + 18},
        // 7680 x 4 = 30720: the cap itself; the last 16 samples and the extra answer are dropped.
        {"Orvat cap",
         BoxKind::Orvat,
         {30, 0, 1, 2, 3, 4, 0, 0, 128, 128, 0, 16, 2, 1},
         1,
         30721,
         30720 + 18},
        {"Orvat over the cap",
         BoxKind::Orvat,
         {40, 0, 1, 2, 3, 4, 0, 0, 128, 128, 0, 16, 2, 1},
         1,
         30721,
         30720 + 18},
        // 2500 x 4 = 10000 bytes described: capped at 6136, 6137 requested, 6136 stored.
        {"Palind cap", BoxKind::Palind, {9, 196, 1, 2, 3, 4, 0, 16}, 1, 6137, 6136 + 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box::ClosePort();
        fake_.RemovePort("COM2");
        BoxModel& box = UseBox(row.kind);
        box.definition = row.definition;
        const bool orvat = row.kind == BoxKind::Orvat;
        const std::size_t size = orvat ? 30720 : 6146;
        const std::size_t headerSize = orvat ? 16 : 10;
        std::vector<std::uint8_t> buffer(size, 0xEE);  // exactly the documented size
        // The result is built from the capped length and not from the bytes stored: the Orvat cap
        // rows return 30738 for a buffer of 30720.
        EXPECT_EQ(BLOCKEIN(buffer.data(), row.blocks), row.result);
        const auto sent = fake_.LogOf(fake::EventKind::Sent);
        const std::size_t headerRequests = orvat ? 14 : 9;  // 114 + 13 or 2 + 8
        // Ten bytes of reset, the header requests, the data requests and the closing 0. For the
        // modulo row that is 10 + 14 + 14465 + 1 = 14490.
        ASSERT_EQ(sent.size(), 10 + headerRequests + row.requests + 1);
        EXPECT_EQ(sent.back().value, 0u);
        // The loop ends with the buffer, so dropped samples are not compared. In the modulo row
        // the samples fill offsets 16 to 14480 and the rest must be 0.
        for (std::size_t i = headerSize; i < size; ++i) {
            const std::size_t sample = i - headerSize;
            const std::uint8_t expected =
                sample < static_cast<std::size_t>(row.requests) ? BoxModel::SampleAt(sample) : 0;
            // Stops at the first wrong offset, since a shifted buffer would otherwise report
            // thousands; the remaining rows still run.
            if (buffer[i] != expected) {
                ADD_FAILURE() << "offset " << i;
                break;
            }
        }
    }
}

TEST_F(BoxFixture, BlockeinWhenTheBoxStopsAfterTheHeader) {
    BoxModel& orvat = UseBox(BoxKind::Orvat);
    orvat.definition = {0, 10, 1, 0, 0, 0, 0, 0, 128, 128, 0, 8, 2, 1};
    orvat.answersLeft = 14 + 4;  // the header and four samples
    std::vector<std::uint8_t> buffer(30720, 0xEE);
    // 10 data bytes would take 11 requests, but the fifth gets no answer, so the transfer ends
    // there without the closing 0. The header and the four samples received stay in the buffer.
    EXPECT_EQ(BLOCKEIN(buffer.data(), 1), -1);
    EXPECT_EQ(Sent(), ResetTrace() + " 114 " + Repeat("1", 13) + " " + Repeat("1", 5));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[16 + i], BoxModel::SampleAt(i));
    }
    EXPECT_EQ(buffer[15], 1);
    for (std::size_t i = 20; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0) << i;
    }
}

// HARD decides where the numbers are read: the interval at bytes 6 and 7 for type 8 but 10 and 11
// for type 4, the block count at byte 9 or 15. The interval sum wraps at 16 bits, 65534 + 4 giving
// 2, while DATENMENGE keeps the full product, 80000, which BLOCKEIN reduces to 14464.
TEST_F(BoxFixture, HeaderNumbers) {
    const struct {
        const char* name;
        std::int32_t hard;
        std::vector<std::uint8_t> header;
        std::int32_t messungen, kanalzahl, zeitintervall, blockzahl, datenmenge;
    } rows[] = {
        {"Palind 1,0,3,0 interval 8", 8, {0, 2, 1, 0, 3, 0, 0, 8, 2, 1}, 2, 2, 10, 1, 4},
        {"Orvat 1,0,3,0 interval 8",
         4,
         {0, 2, 1, 0, 3, 0, 0, 0, 128, 128, 0, 8, 2, 1, 2, 1},
         2,
         2,
         10,
         1,
         4},
        {"Orvat 1000 x 4 x 20",
         4,
         {3, 232, 1, 2, 3, 4, 0, 0, 0, 0, 0, 16, 0, 0, 4, 20},
         1000,
         4,
         20,
         20,
         80000},
        {"interval wraps",
         8,
         {255, 255, 1, 2, 3, 4, 255, 254, 4, 255},
         65535,
         4,
         2,
         255,
         65535 * 4 * 255},
        {"no channels", 8, {0, 5, 0, 0, 0, 0, 0, 7, 0, 3}, 5, 0, 7, 3, 0},
        {"other type", 0, {0, 5, 1, 0, 0, 0, 0, 7, 1, 3, 0, 9, 0, 0, 1, 3}, 5, 1, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HARD = row.hard;
        std::vector<std::uint8_t> header = row.header;
        // Pads the ten-byte Palind rows with zeros to the length of an Orvat header.
        header.resize(16);
        EXPECT_EQ(MESSUNGEN(header.data()), row.messungen);
        EXPECT_EQ(KANALZAHL(header.data()), row.kanalzahl);
        EXPECT_EQ(ZEITINTERVALL(header.data()), row.zeitintervall);
        EXPECT_EQ(BLOCKZAHL(header.data()), row.blockzahl);
        EXPECT_EQ(DATENMENGE(header.data()), row.datenmenge);
    }
    // HARD is still 0 from the last row, where three of these readers return 0 for a real header.
    // The -1 shows that null is tested before the type.
    for (auto reader : {MESSUNGEN, KANALZAHL, ZEITINTERVALL, BLOCKZAHL, DATENMENGE}) {
        EXPECT_EQ(reader(nullptr), -1);
    }
    EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace kordel::test
