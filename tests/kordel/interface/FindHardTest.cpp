// FINDHARD over the fake port list: every box, on chosen ports at chosen rates, and none.
#include <string>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"
#include "tests/kordel/interface/BoxFixture.h"

namespace kordel::test {
namespace {

using fake::BoxKind;
using fake::BoxModel;

// Virtual milliseconds of the six probes on a port that is present but never answers: each
// sent byte 2 ms, each 10 ms pause, each read its full time-out of READTIME + 1.
constexpr std::uint32_t kSilentPortMs = (4 + 101) + (2 + 101) + 4 * (4 + 10 + 101);

// Closes the port and leaves box alone on COMport of the fake port list.
fake::FakeDevice& OnlyBoxOn(fake::FakeBackend& fake, BoxModel& box, int port) {
    box::ClosePort();
    for (int n = 1; n <= 8; ++n) {
        fake.RemovePort("COM" + std::to_string(n));
    }
    fake::FakeDevice& device = fake.AddPort("COM" + std::to_string(port));
    fake::AttachBox(device, box);
    return device;
}

// The bytes sent to the port after the probe that hit, and the message box as "MES".
std::string SentAfterLastOpen(const std::vector<fake::Event>& log) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind == fake::EventKind::Opened) {
            start = i;
        }
    }
    std::vector<fake::Event> tail;
    for (std::size_t i = start; i < log.size(); ++i) {
        if (log[i].kind == fake::EventKind::Sent || log[i].kind == fake::EventKind::Pause ||
            log[i].kind == fake::EventKind::Shown) {
            tail.push_back(log[i]);
        }
    }
    return Trace(tail);
}

TEST_F(BoxFixture, FindhardFindsEveryBox) {
    const struct {
        const char* name;
        BoxKind kind;
        std::uint32_t baud;
        int port;
        std::uint8_t identity;
        std::int32_t found;
        std::string probeAndAfter;  // the hitting probe's bytes, then what follows it
    } rows[] = {
        {"Orvat on COM1", BoxKind::Orvat, 0, 1, 0, 4, "0 1 16 0"},
        {"Dellomat 200", BoxKind::Dellomat, 0, 2, 200, 1, "0 1 81 0"},
        {"Dellomat 209", BoxKind::Dellomat, 0, 8, 209, 1, "0 1 81 0"},
        {"Quibra", BoxKind::Quibra, 0, 3, 0, 32, "13 72 0"},
        {"Palind", BoxKind::Palind, 0, 4, 0, 8, "0 ~10 13"},
        {"Trelvo at 9600", BoxKind::Trelvo, 9600, 5, 0, 64, "0 ~10 1"},
        {"Trelvo at 19200", BoxKind::Trelvo, 19200, 6, 0, 64, "0 ~10 1"},
        {"Wobrel", BoxKind::Wobrel, 0, 7, 0, 16, "0 ~10 211 81 0"},
        // 199 and 210 are no Dellomat; the box then answers probe 6 with its inputs.
        {"Dellomat 199 as Wobrel", BoxKind::Dellomat, 0, 2, 199, 16, "0 ~10 211 81 0"},
        {"Dellomat 210 as Wobrel", BoxKind::Dellomat, 0, 2, 210, 16, "0 ~10 211 81 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BoxModel box(row.kind, row.baud);
        if (row.identity != 0) {
            box.identity = row.identity;
        }
        fake::FakeDevice& device = OnlyBoxOn(fake_, box, row.port);
        fake_.ClearLog();

        EXPECT_EQ(FINDHARD(0), row.found);
        EXPECT_EQ(GETHARD(), row.found);
        EXPECT_TRUE(device.IsOpen());
        EXPECT_EQ(device.Settings().BaudRate, box.Baud());
        EXPECT_EQ(SentAfterLastOpen(fake_.Log()), row.probeAndAfter);
        box::ClosePort();
    }
}

TEST_F(BoxFixture, FindhardWithoutABox) {
    // No port at all: nothing is opened and no time passes.
    std::uint32_t start = fake_.Now();
    fake_.AddPort("COM9");  // beyond the search
    HARD = 4;
    EXPECT_EQ(FINDHARD(0), 0);
    EXPECT_TRUE(fake_.Shown().empty());
    EXPECT_EQ(GETHARD(), 0);
    EXPECT_EQ(fake_.Now(), start);
    EXPECT_TRUE(fake_.LogOf(fake::EventKind::Opened).empty());

    // Two present but silent ports cost their time-outs, and no more; the others nothing.
    fake_.AddPort("COM2");
    fake_.AddPort("COM7");
    start = fake_.Now();
    EXPECT_EQ(FINDHARD(0), 0);
    EXPECT_EQ(fake_.Now() - start, 2 * kSilentPortMs);
    EXPECT_EQ(fake_.LogOf(fake::EventKind::Opened).size(), 12u);
    EXPECT_EQ(GETCOM(), 0);
    EXPECT_FALSE(fake_.Port("COM7")->IsOpen());

    // A Wobrel whose inputs read 0 is not a hit.
    BoxModel wobrel(BoxKind::Wobrel);
    wobrel.digitalIn = 0;
    fake::AttachBox(*fake_.Port("COM2"), wobrel);
    EXPECT_EQ(FINDHARD(0), 0);
}

TEST_F(BoxFixture, FindhardSkipsAPortThatCannotBeOpenedAndClosesThePortBefore) {
    fake::FakeDevice& com1 = fake_.AddPort("COM1");
    ASSERT_EQ(box::OpenPort("COM1:2400,N,8,1"), 1);
    fake_.AddPort("COM2").SetOpenable(false);
    BoxModel palind(BoxKind::Palind);
    fake::AttachBox(fake_.AddPort("COM3"), palind);
    const std::uint32_t start = fake_.Now();
    EXPECT_EQ(FINDHARD(0), 8);
    // COM1 silent (the port open before the call was closed by its first probe), COM2 free of
    // cost, COM3 found by its third probe.
    EXPECT_EQ(fake_.Now() - start, kSilentPortMs + (4 + 101) + (2 + 101) + (4 + 10));
    EXPECT_FALSE(com1.IsOpen());
    EXPECT_EQ(GETCOM(), Port::Single().Handle());
    EXPECT_NE(GETCOM(), 0);
}

TEST_F(BoxFixture, FindhardShowsItsResultOnlyWhenAsked) {
    using Shown = std::vector<std::pair<std::string, std::string>>;
    BoxModel orvat(BoxKind::Orvat);
    fake::AttachBox(fake_.AddPort("COM3"), orvat);
    EXPECT_EQ(FINDHARD(0), 4);
    EXPECT_TRUE(fake_.Shown().empty());

    EXPECT_EQ(FINDHARD(1), 4);
    EXPECT_EQ(fake_.Shown(),
              (Shown{{"KORDEL32.DLL V.1.22", "Gefundene Hardware: \nOrvat an COM3"}}));
    // The Orvat's outputs are cleared before the message is shown.
    const auto& log = fake_.Log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.back().kind, fake::EventKind::Shown);
    EXPECT_EQ(Trace({log.end() - 5, log.end() - 1}), "16 0");

    fake_.RemovePort("COM3");
    box::ClosePort();
    EXPECT_EQ(FINDHARD(1), 0);
    EXPECT_EQ(fake_.Shown().back(),
              (std::pair<std::string, std::string>{"KORDEL32.DLL V.1.22",
                                                   "Keine Hardware gefunden: Simulation"}));
}

// The message names the box and the port; the Orvat, Dellomat and Quibra have their outputs
// cleared before it is shown, the Wobrel after it, the Palind and Trelvo not at all.
TEST_F(BoxFixture, FindhardShowsEveryBoxInItsOrder) {
    const struct {
        const char* name;
        BoxKind kind;
        std::uint32_t baud;
        int port;
        const char* text;
        std::string probeAndAfter;  // the hitting probe's bytes, then the DOUT(0) and the message
    } rows[] = {
        {"Orvat", BoxKind::Orvat, 0, 1, "Orvat an COM1", "0 1 16 0 MES"},
        {"Dellomat", BoxKind::Dellomat, 0, 2, "Dellomat an COM2", "0 1 81 0 MES"},
        {"Quibra", BoxKind::Quibra, 0, 3, "Quibra an COM3", "13 72 0 MES"},
        {"Palind", BoxKind::Palind, 0, 4, "Palind an COM4", "0 ~10 13 MES"},
        {"Trelvo at 19200", BoxKind::Trelvo, 19200, 5, "Trelvo an COM5", "0 ~10 1 MES"},
        {"Wobrel", BoxKind::Wobrel, 0, 8, "Wobrel an COM8", "0 ~10 211 MES 81 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BoxModel box(row.kind, row.baud);
        OnlyBoxOn(fake_, box, row.port);
        const std::size_t shownBefore = fake_.Shown().size();
        EXPECT_EQ(FINDHARD(0), CodeOf(row.kind));
        EXPECT_EQ(fake_.Shown().size(), shownBefore);

        fake_.ClearLog();
        EXPECT_EQ(FINDHARD(1), CodeOf(row.kind));
        ASSERT_EQ(fake_.Shown().size(), shownBefore + 1);
        EXPECT_EQ(fake_.Shown().back(),
                  (std::pair<std::string, std::string>{
                      "KORDEL32.DLL V.1.22", std::string("Gefundene Hardware: \n") + row.text}));
        EXPECT_EQ(SentAfterLastOpen(fake_.Log()), row.probeAndAfter);
    }
}

TEST_F(BoxFixture, FindhardShowsAPalindAndSendsNothingAfterTheProbe) {
    BoxModel palind(BoxKind::Palind);
    fake::AttachBox(fake_.AddPort("COM1"), palind);
    EXPECT_EQ(FINDHARD(1), 8);
    ASSERT_EQ(fake_.Shown().size(), 1u);
    EXPECT_EQ(fake_.Shown()[0].second, "Gefundene Hardware: \nPalind an COM1");
    EXPECT_EQ(fake_.Log().back().kind, fake::EventKind::Shown);  // nothing sent after the probe
}

}  // namespace
}  // namespace kordel::test
