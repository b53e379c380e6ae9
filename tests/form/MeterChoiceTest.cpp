// The meter the form reads: another meter's line settings and frames through the live loop, a
// wrong meter's frames as DISCONNECTED with the reason, and the choice kept in the settings
// file (a file from before the choice existed loads and saves as it did).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "logger/FormSettings.h"
#include "reader/protocols/Registry.h"
#include "tests/form/Frames.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

using protocols::Annunciator;
using protocols::Prefix;
using protocols::ReadingState;
using protocols::Unit;

constexpr int T = -1;

// A meter sending `frame` over and over with a pause (a time-out) between frames.
void SendOverAndOver(FakeKordel& kordel, std::vector<int> frame) {
    frame.push_back(T);
    kordel.whenEmpty = [frame, i = std::size_t{0}]() mutable { return frame[i++ % frame.size()]; };
}

std::vector<int> Encoded(const char* meter, const protocols::Reading& reading) {
    const auto bytes = protocols::MakeProtocol(meter)->Encode(reading);
    return {bytes.begin(), bytes.end()};
}

// Keeps every pass and presses DISCONNECT after `passes` of them.
struct Passes : LiveObserver {
    FakeWorld& w;
    std::size_t passes;
    std::vector<std::string> lines;  // reading | display | units | connection
    Passes(FakeWorld& world, std::size_t n) : w(world), passes(n) { w.form.liveObserver = this; }
    void OnLivePass(const LivePass& pass) override {
        lines.push_back(pass.reading + "|" + pass.display + "|" +
                        (pass.reading.empty() ? "" : pass.units) + "|" +
                        w.view.Text("lblConnection"));
        if (lines.size() == passes)
            w.form.cmdDisconnect_Click();
    }
};

TEST(MeterChoice, AnotherMeterIsOpenedWithItsLineAndReadThroughItsProtocol) {
    FakeWorld w;
    w.form.Form_Load();
    ASSERT_TRUE(w.form.SetMeter("es519xx-19200"));
    SendOverAndOver(w.kordel, Encoded("es519xx-19200", protocols::MakeReading(
                                                           ReadingState::Value, "12.345", Unit::Ohm,
                                                           Prefix::Kilo, {Annunciator::Auto})));
    Passes seen(w, 2);
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened, std::vector<std::string>{"COM1:19200,O,7,1"});
    EXPECT_EQ(seen.lines, (std::vector<std::string>{" 12345|12345|Ohm|CONNECTED",
                                                    " 12345|12345|Ohm|CONNECTED"}));
    EXPECT_TRUE(w.view.statuses.empty());

    // An overload is a reading without a number: connected, shown as 0 as today's meter's L.
    FakeWorld overload;
    overload.form.SetMeter("ut71x");
    SendOverAndOver(overload.kordel,
                    Encoded("ut71x", protocols::MakeReading(ReadingState::Overload, "OL", Unit::Ohm,
                                                            Prefix::Mega, {})));
    Passes ol(overload, 1);
    overload.form.cmdConnect_Click();
    EXPECT_EQ(overload.kordel.opened, std::vector<std::string>{"COM1:2400,O,7,1"});
    EXPECT_EQ(ol.lines, std::vector<std::string>{"OL|0|Ohm|CONNECTED"});
}

TEST(MeterChoice, TheWrongMetersFramesShowDisconnectedWithTheReason) {
    const auto fs9922 =
        Encoded("fs9922", protocols::MakeReading(ReadingState::Value, "0.056", Unit::Volt,
                                                 Prefix::None, {Annunciator::DC}));
    struct Row {
        const char* meter;
        std::vector<int> frame;
        std::string status;
    } rows[] = {
        {"lcd14", fs9922, "no valid frame for meter lcd14"},
        {"fs9922", kFrameMinus3541, "no valid frame for meter fs9922"},
        {"es519xx-2400", fs9922, "no valid frame for meter es519xx-2400"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meter);
        FakeWorld w;
        w.form.SetMeter(row.meter);
        SendOverAndOver(w.kordel, row.frame);
        Passes seen(w, 2);
        w.form.cmdConnect_Click();
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"|0||DISCONNECTED", "|0||DISCONNECTED"}));
        EXPECT_EQ(w.view.StatusTexts(), std::vector<std::string>{row.status});  // told once

        // The right meter's frames clear it; a silent line tells nothing.
        if (std::string(row.meter) == "lcd14") {
            SendOverAndOver(w.kordel, kFrameMinus3541);
            Passes right(w, 1);
            w.form.cmdConnect_Click();
            EXPECT_EQ(right.lines, std::vector<std::string>{"-3.541 |-3.541|V DC|CONNECTED"});
            EXPECT_EQ(w.view.StatusTexts(), (std::vector<std::string>{row.status, ""}));
        }
    }
    FakeWorld silent;
    silent.form.SetMeter("fs9922");
    Passes quiet(silent, 1);
    silent.form.cmdConnect_Click();
    EXPECT_EQ(quiet.lines, std::vector<std::string>{"|0||DISCONNECTED"});
    EXPECT_TRUE(silent.view.statuses.empty());
}

TEST(MeterChoice, AMeterChosenDuringTheLoopIsReadFromTheNextConnect) {
    FakeWorld w;
    SendOverAndOver(w.kordel, kFrameMinus3541);
    Passes seen(w, 2);
    w.pump.at[3] = [&] { EXPECT_TRUE(w.form.SetMeter("ascii-d-1200")); };
    w.form.cmdConnect_Click();
    EXPECT_EQ(seen.lines.back(), "-3.541 |-3.541|V DC|CONNECTED");
    EXPECT_EQ(w.form.Meter, "ascii-d");
    EXPECT_FALSE(w.form.SetMeter("metex"));
    EXPECT_EQ(w.form.Meter, "ascii-d");
    Passes next(w, 1);
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened.back(), "COM1:1200,N,7,2");
    ASSERT_FALSE(w.kordel.sent.empty());
    EXPECT_EQ(w.kordel.sent.front().text, "D");
}

// auto: the port is opened with each meter's line settings in turn until a meter's frame checks
// out; the meter found is read on, kept as the chosen one and said once. The meters tried before
// it show nothing as a value.
TEST(MeterChoice, AutoFindsTheMeterAndKeepsIt) {
    FakeWorld w;
    ASSERT_TRUE(w.form.SetMeter("auto"));
    SendOverAndOver(
        w.kordel, Encoded("ut71x", protocols::MakeReading(ReadingState::Value, "0.0053", Unit::Volt,
                                                          Prefix::None, {})));
    std::vector<std::string> values;  // lblValue whenever it is set
    w.view.onSetText = [&](std::string_view control, std::string_view text) {
        if (control == "lblValue")
            values.emplace_back(text);
    };
    Passes seen(w, 2);
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened,
              (std::vector<std::string>{"COM1:2400,N,8,1", "COM1:2400,N,8,1", "COM1:2400,N,8,1",
                                        "COM1:19200,O,7,1", "COM1:2400,O,7,1", "COM1:1200,N,7,2",
                                        "COM1:600,N,7,2", "COM1:2400,O,7,1"}))
        << "CONNECT, then each meter in turn";
    EXPECT_EQ(seen.lines, (std::vector<std::string>{" .0053|.0053|V DC|CONNECTED",
                                                    " .0053|.0053|V DC|CONNECTED"}));
    EXPECT_EQ(values, (std::vector<std::string>{".0053", ".0053"}));
    EXPECT_EQ(w.form.Meter, "ut71x");
    const auto said = w.view.StatusTexts();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& t) {
                                return t.rfind("Meter found on COM1: ut71x (", 0) == 0;
                            }),
              1);
    // The next CONNECT reads the meter found, without a search.
    Passes next(w, 1);
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened.back(), "COM1:2400,O,7,1");
    EXPECT_EQ(next.lines, std::vector<std::string>{" .0053|.0053|V DC|CONNECTED"});
}

TEST(MeterChoice, AutoStopsAtDisconnectAndSearchesAgainOnASilentLine) {
    FakeWorld w;
    w.form.SetMeter("auto");
    Passes seen(w, 2);  // two rounds of tries on a silent line
    w.form.cmdConnect_Click();
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"|0||DISCONNECTED", "|0||DISCONNECTED"}));
    EXPECT_EQ(w.form.Meter, "auto");
    EXPECT_EQ(w.kordel.opened.size(), 1u + 2 * protocols::Meters().size());
    EXPECT_NE(w.view.LastStatus().find("No meter found on COM1"), std::string::npos);

    FakeWorld stopped;  // DISCONNECT during the third meter's try: no further open
    stopped.form.SetMeter("auto");
    stopped.kordel.afterRead = [&](int) {
        if (stopped.kordel.opened.size() == 4 && stopped.kordel.reads == 25)
            stopped.form.cmdDisconnect_Click();
    };
    stopped.form.cmdConnect_Click();
    EXPECT_EQ(stopped.kordel.opened.size(), 4u);
    EXPECT_EQ(stopped.form.Meter, "auto");
}

class MeterSetting : public TempFolderTest {
  protected:
    // One run of the program: start, the given action, close; the settings file after it.
    std::string Run(const std::function<void(FakeWorld&)>& action = {}) {
        FakeWorld w;
        IniWizard ini(PathOf("tessaro"), {});
        w.form.settings = &ini;
        w.form.Form_Load();
        meter = w.form.Meter;
        messages = w.view.messages.size();
        if (action)
            action(w);
        w.form.mnuExit_Click();
        return ReadFile("tessaro.ini");
    }
    std::string meter;
    std::size_t messages = 0;
};

TEST_F(MeterSetting, KeptBesideTheControlsAndRestoredAtTheNextStart) {
    const std::string first = Run([](FakeWorld& w) { w.form.SetMeter("ut71x"); });
    EXPECT_EQ(meter, "lcd14");
    EXPECT_NE(first.find("[frmTessaro]\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Ctrl 25=False\nMeter=ut71x\n"), std::string::npos) << first;

    const std::string second = Run();
    EXPECT_EQ(meter, "ut71x");
    EXPECT_EQ(second, first);

    // Back to today's meter: the key stays, with its name.
    const std::string third = Run([](FakeWorld& w) { w.form.SetMeter("lcd14"); });
    EXPECT_NE(third.find("Meter=lcd14\n"), std::string::npos) << third;
    Run();
    EXPECT_EQ(meter, "lcd14");
}

TEST_F(MeterSetting, AFileWithoutTheKeyLoadsAndSavesAsBefore) {
    const std::string old =
        "; before meters could be chosen\n[frmTessaro]\nCtrl 9=-1\nCtrl 10=2\n"
        "Ctrl 11=1\nCtrl 12=0.5\nCtrl 13=60\nCtrl 21=\nCtrl 24=False\n"
        "Ctrl 25=True\n";
    WriteFile("tessaro.ini", old);
    EXPECT_EQ(Run(), old);
    EXPECT_EQ(meter, "lcd14");
    EXPECT_EQ(messages, 0u);

    // A name this program does not know (a newer one's meter, an edit) keeps today's meter.
    WriteFile("tessaro.ini", old + "Meter=vc999\n");
    Run();
    EXPECT_EQ(meter, "lcd14");
    EXPECT_EQ(messages, 0u);
}

}  // namespace
}  // namespace tessaro::testing
