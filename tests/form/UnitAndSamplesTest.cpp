// The unit and mode label under the display (lblUnit) over the real frames of the fixture table,
// and what a series tells the live loop's observer (the window's graph) and its journal of an
// overload display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/SeriesJournal.h"
#include "tests/form/LoggerWorld.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/LabelColumns.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

// lblUnit as each pass left it; DISCONNECT after `stopAfter` passes.
struct LabelLog : LiveObserver {
    FakeWorld& w;
    std::size_t stopAfter;
    std::vector<std::string> labels;
    LabelLog(FakeWorld& world, std::size_t passes) : w(world), stopAfter(passes) {
        w.form.liveObserver = this;
    }
    void OnLivePass(const LivePass&) override {
        labels.push_back(w.view.Text("lblUnit"));
        if (labels.size() == stopAfter)
            w.form.cmdDisconnect_Click();
    }
};

TEST(UnitLabel, EveryFrameOfTheTableShowsItsUnitAndModeAndNoFrameShowsNone) {
    FakeWorld w;
    w.form.Form_Load();
    EXPECT_EQ(w.view.Text("lblUnit"), "");
    std::vector<const frames::Row*> rows;
    for (const auto& row : frames::MeterFrames()) {
        if (!frames::IsPlainFrame(row))
            continue;
        rows.push_back(&row);
        w.kordel.FeedRange(row.values);
    }
    w.kordel.Feed({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});  // a silent meter
    w.kordel.FeedRange(frames::MeterFrame("BL-02").values);       // 09.97 V DC, auto range
    LabelLog log(w, rows.size() + 2);

    w.form.cmdConnect_Click();

    ASSERT_EQ(log.labels.size(), rows.size() + 2);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(log.labels[i], frames::ExpectedLabel(*rows[i], false)) << rows[i]->id;
    EXPECT_EQ(log.labels[rows.size()], "") << "no frame, no unit";
    EXPECT_EQ(log.labels.back(), "V DC AUTO");
    EXPECT_EQ(w.view.Text("lblUnit"), "") << "DISCONNECTED";
    EXPECT_GT(rows.size(), 80u);
}

// Everything a series tells the observer, as text.
struct SeriesLog : LiveObserver {
    FakeWorld& w;
    std::vector<std::string> events;
    explicit SeriesLog(FakeWorld& world) : w(world) { w.form.liveObserver = this; }
    void OnLivePass(const LivePass&) override { events.push_back("pass"); }
    void OnSeriesStart() override { events.push_back("start"); }
    void OnSample(const LoggedSample& s) override {
        events.push_back(std::to_string(s.i) + " t" + std::to_string(static_cast<int>(s.t)) + " '" +
                         s.value + "' " + (s.overload ? "overload " : "") + w.view.Text("lblUnit"));
    }
    void OnSeriesEnd() override { events.push_back("end"); }
};

class OverloadSeries : public TempFolderTest {};

TEST_F(OverloadSeries, TheSampleOfAnOverloadDisplaySaysOLToTheObserverAndTheJournal) {
    LoggerWorld w;
    SeriesJournals journals(dir / "series");
    w.form.journals = &journals;
    // An open circuit on the ohm range (OL, read as 0) for the first sample, then -3.541 V DC.
    w.frameOf = [](int n) { return n < 3 ? 6 : 1; };
    SeriesLog log(w);

    w.RunSeries("1", "3");

    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "start",
                              "1 t0 ' 0' overload OL \u03A9",
                              "2 t1 '-3.541' V DC AUTO",
                              "3 t2 '-3.541' V DC AUTO",
                              "end",
                          }));
    const std::string text =
        ReadFile(std::filesystem::relative(journals.Last()->File(), dir).string());
    std::vector<std::string> statuses;
    for (std::size_t from = text.find("\r\n") + 2; from < text.size();) {
        const std::size_t end = text.find("\r\n", from);
        const std::string line = text.substr(from, end - from);
        statuses.push_back(line.substr(line.rfind(',') + 1));
        from = end + 2;
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"OL", "ok", "ok", "complete"})) << text;
}

}  // namespace
}  // namespace tessaro::testing
