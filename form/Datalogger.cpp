// The data logger: a timed series of corrected readings, run inside a pass of the live loop.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "form/LoggedText.h"
#include "form/SeriesJournal.h"
#include "form/TessaroForm.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"

namespace tessaro {

namespace {

// Where a wait round took no time at all (port not open: every READBYTE fails at once), the
// logger waits for window events this long instead of going round again at once.
constexpr int kIdleWaitMs = 20;

// A wait that lasts twice the interval and a second beyond it marks the next sample a gap.
constexpr double kGapSlackMs = 1000;

// A double rounded to single precision; magnitudes beyond the single range become infinite
// (a plain conversion would be undefined there).
float Single(double v) {
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) {
        const float infinity = std::numeric_limits<float>::infinity();
        return std::signbit(v) ? -infinity : infinity;
    }
    return static_cast<float>(v);
}

}  // namespace

// Says in the status bar where the series' journal goes, or why it is off.
void TessaroForm::ReportJournal(const SeriesJournal& journal) {
    if (journal.On()) {
        view.ShowStatus("Series journal: " + journal.File().string(),
                        journal.File().parent_path().string());
    } else {
        view.ShowStatus("Series journal off: " + journal.OffReason() +
                        ". The series is kept in memory only.");
    }
}

void TessaroForm::cmdStart_Click() {
    LoggerArmed = 1;
    LoggedData.clear();
    CheckCooked();
}

void TessaroForm::cmdStop_Click() {
    LoggerArmed = 0;
}

void TessaroForm::Datalogger() {
    // The text boxes are read once; edits during the series do not affect it.
    const double interval = LeadingNumber(view.Text("txtInterval"));
    const double dtms = interval * 1000;
    const double tmax = LeadingNumber(view.Text("txttmax"));
    // round() to the nearest integer, halves to the even neighbour (the default rounding mode).
    const double count = std::nearbyint(dtms != 0 ? tmax / interval : tmax / 3);
    if (!(count >= std::numeric_limits<std::int32_t>::min() &&
          count <= std::numeric_limits<std::int32_t>::max())) {
        // The count does not fit a 32-bit sample index: the series does not start, and the
        // logger is disarmed so that the live loop does not ask again on every pass. A tiny
        // negative interval gets there too; it is not too small but of the wrong sign.
        view.MsgBox(interval < 0 ? "The interval dt must be positive."
                                 : "The interval dt is too small for the duration tmax: a series "
                                   "has at most 2147483647 samples.",
                    vbOKOnly | vbCritical, "Data logger");
        if (pump.Ending())
            return;
        LoggerArmed = 0;
        return;
    }
    const auto N = static_cast<std::int32_t>(count);

    kordel.TIMEINIT();
    LoggedData.clear();
    // Every sample also goes to the series' journal on disk as it is logged.
    std::shared_ptr<SeriesJournal> journal;
    if (journals != nullptr) {
        journal = journals->Begin();
        ReportJournal(*journal);
    }
    if (liveObserver != nullptr)
        liveObserver->OnSeriesStart();
    LivePass pass = PassOf(LiveReading());
    if (pump.Ending())
        return;
    view.SetText("lblUnit", pass.label);
    // Milliseconds since the start: a running sum of wait lengths, wider than 32 bits so that
    // a series of more than 24 days does not overflow it.
    std::int64_t T = kordel.TIMEREAD();
    // An overload display reads 0: its sample says OL, so that the 0 is not taken for a value.
    auto statusOf = [](const LivePass& p, bool gap) {
        return !p.HasReading()       ? SampleStatus::NoFrame
               : !p.overload.empty() ? SampleStatus::Overload
               : !p.HasValue()       ? SampleStatus::OutOfRange
               : gap                 ? SampleStatus::Gap
                                     : SampleStatus::Ok;
    };
    SampleStatus status = statusOf(pass, false);

    SeriesHasValue = false;
    for (std::int64_t i = 1; i <= N; ++i) {
        SampleTime = Single(static_cast<double>(T) / 1000);
        const std::string stamp = NumberText(SampleTime);
        // A sample without a frame (the meter silent, the cable pulled) logs no value: nothing
        // the meter did not send enters the series, its statistics or its copies; the journal
        // marks the sample, and the series' time goes on. A corrected value that is not a
        // finite number is no value either.
        const bool frame = pass.HasReading();
        const bool value = pass.HasValue();
        if (value)
            AppendLoggedLine(LoggedData, stamp, pass.corrected);
        if (journal) {
            const bool wasOn = journal->On();
            if (!journal->Append({std::chrono::system_clock::now(), stamp,
                                  value ? pass.corrected : "", pass.reading,
                                  frame ? pass.units : "", status}) &&
                wasOn)
                ReportJournal(*journal);  // the disk is full: it says so once
        }
        if (value) {
            LoggerDisplayValues(static_cast<int>(i), SampleTime, pass);
            if (liveObserver != nullptr)
                liveObserver->OnSample({static_cast<int>(i), SampleTime, pass.corrected,
                                        pass.reading, !pass.overload.empty(), pass});
        } else {
            view.SetText("lbli", "i =" + NumberText(static_cast<int>(i)));
            view.SetText("lblt", "t/s =" + NumberText(SampleTime));
        }

        kordel.TIMEINIT();
        std::int32_t E = 0;
        std::int32_t roundStart = 0;  // clock reading when this round of the wait began
        do {
            pass = PassOf(LiveReading());
            if (pump.Ending())
                return;
            ShowPass(pass);
            E = kordel.TIMEREAD();
            if (journal)
                journal->SyncIfDue();
            if (E <= dtms && E == roundStart) {
                pump.WaitForEvents(kIdleWaitMs);
                if (pump.Ending())
                    return;
                roundStart = kordel.TIMEREAD();
            } else {
                roundStart = E;
            }
        } while (E <= dtms);
        T += E;
        // A wait far beyond the interval (the window was held: a nested series, a message box)
        // leaves samples out before the next one.
        const bool gap = E >= 2 * dtms && E >= dtms + kGapSlackMs;
        status = statusOf(pass, gap);

        if (LoggerArmed == 0 || DisconnectRequested != 0)
            break;
    }
    if (journal)
        journal->Complete();
    if (liveObserver != nullptr)
        liveObserver->OnSeriesEnd();

    const int answer = view.MsgBox("Copy values to clipboard?", vbYesNo, "Data logger ready!");
    if (pump.Ending())
        return;
    if (answer == vbYes)
        CopyToClipboard(1);
    LoggerArmed = 0;
}

void TessaroForm::LoggerDisplayValues(int i, float t, const std::string& y) {
    const double v = LeadingNumber(y);
    LoggerDisplay(i, t, y, v, NumFormat::FormatSignificant(v, 4));
}

void TessaroForm::LoggerDisplayValues(int i, float t, const LivePass& pass) {
    LoggerDisplay(i, t, pass.corrected, pass.value, pass.display);
}

void TessaroForm::LoggerDisplay(int i, float t, const std::string& y, double v,
                                const std::string& shown) {
    view.SetText("lbli", "i =" + NumberText(i));
    view.SetText("lblt", "t/s =" + NumberText(t));
    view.SetText("lblValue", shown);
    view.SetText("lbly", "y =" + y);
    const double dy = v - PreviousY;
    view.SetText("lbldy", "dy =" + NumFormat::FormatSignificant(dy, 3));
    if (i == 1 || !SeriesHasValue) {
        MinY = MaxY = Single(v);
    } else {
        if (v > static_cast<double>(MaxY))
            MaxY = Single(v);
        if (v < static_cast<double>(MinY))
            MinY = Single(v);
    }
    view.SetText("lblMax", "MAX =" + NumberText(MaxY));
    view.SetText("lblMin", "MIN =" + NumberText(MinY));
    PreviousY = v;
    SeriesHasValue = true;
}

}  // namespace tessaro
