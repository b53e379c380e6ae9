// The main window's start and end, CONNECT and DISCONNECT, and the live loop that reads,
// decodes, corrects and shows one reading after another inside the CONNECT handler.
#include "form/TessaroForm.h"

#include <cmath>
#include <string>
#include <vector>

#include "form/ControlOrder.h"
#include "form/SeriesJournal.h"
#include "logger/SettingsKeeper.h"
#include "reader/MeterSearch.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

namespace {

constexpr Rgb kConnected{0, 128, 0};
constexpr Rgb kNotConnected{192, 0, 0};

// The settings key of the chosen meter, beside the controls' numbered keys.
constexpr std::string_view kMeterKey = "Meter";

void ShowConnection(FormView& view, bool connected) {
    view.SetText("lblConnection", connected ? "CONNECTED" : "DISCONNECTED");
    view.SetForeColor("lblConnection", connected ? kConnected : kNotConnected);
    if (!connected)
        view.SetText("lblUnit", "");  // no frame, no unit
}

}  // namespace

TessaroForm::TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel,
                         Clipboard& clipboard)
    : view(view),
      pump(pump),
      kordel(kordel),
      clipboard(clipboard),
      reader(kordel, pump, byteMonitor) {}

void TessaroForm::Form_Load() {
    if (settings != nullptr) {
        settings->LoadFormSettings(view, frmTessaroControls());
        // A file without the key (written before meters could be chosen), or with a name this
        // program does not know, keeps today's meter.
        if (auto meter = settings->FindNamedSetting(frmTessaroControls(), kMeterKey))
            SetMeter(*meter);
    }
    CheckCooked();
    ReportIncompleteJournals();
}

// Names the series journals that were never marked complete (the program ended during their
// series); nothing more is done with them.
void TessaroForm::ReportIncompleteJournals() {
    if (journals == nullptr)
        return;
    const std::vector<std::filesystem::path> files = journals->Incomplete();
    if (files.empty())
        return;
    std::string names;
    for (std::size_t i = 0; i < files.size() && i < 3; ++i)
        names += (i == 0 ? "" : ", ") + files[i].filename().string();
    if (files.size() > 3)
        names += " and " + std::to_string(files.size() - 3) + " more";
    const std::string folder = journals->Folder().string();
    view.ShowStatus((files.size() == 1 ? "A series journal was never completed (the program "
                                         "ended during its series): "
                                       : std::to_string(files.size()) +
                                             " series journals were never completed (the program "
                                             "ended during their series): ") +
                        names + ", in " + folder,
                    folder);
}

bool TessaroForm::SetMeter(std::string_view name) {
    if (name == kFindMeter) {
        Meter = std::string(kFindMeter);
        return true;
    }
    auto meter = protocols::MakeProtocol(name);
    if (!meter)
        return false;
    Meter = std::string(meter->Name());
    return true;
}

void TessaroForm::Form_Unload(int& Cancel) {
    (void)Cancel;  // unloading always goes on
    Unload(true);
}

void TessaroForm::EndWithoutQuestions() {
    Unload(false);
}

void TessaroForm::Unload(bool ask) {
    // The program is already ending (Exit, then the window's own close): nothing more to do.
    if (pump.Ending())
        return;
    if (settings != nullptr) {
        const NamedSetting named[] = {{kMeterKey, Meter, protocols::kDefaultMeter}};
        settings->SaveFormSettings(view, frmTessaroControls(), named);
    }
    // A series that runs ends here: its journal gets its complete line before anything is asked.
    if (journals != nullptr)
        journals->CompleteAll();
    if (workbookWrite) {
        // Told to end: the earlier workbook stays as it was. Closed by the user: the write
        // (a second or two at most) is let finish.
        if (!ask)
            workbookWrite->Cancel();
        auto work = workbookWrite;
        while (!work->Finished())
            pump.WaitForEvents(10);
        if (workbookWrite == work)
            work->Finish();
    }
    if (ask && LoggerArmed == 1 && !pump.Ending()) {
        if (view.MsgBox("Copy data to clipboard?", vbYesNo) == vbYes && !pump.Ending()) {
            CopyToClipboard(1);
        }
    }
    // Every loop suspended in a pump sees pump.Ending() when the pump returns and returns at
    // once; the port is released when the program ends.
    view.EndProgram();
}

void TessaroForm::mnuExit_Click() {
    int Cancel = 0;
    Form_Unload(Cancel);
}

void TessaroForm::mnuAbout_Click() {
    view.MsgBox(
        "Read Tessaro V1.0 Beta: shows, logs and exports the readings of a digital multimeter\r\n"
        "Made by the Tessaro developers, on the KORDEL serial library\r\n"
        "Needs libkordel.so beside the program or on the library path!",
        vbOKOnly);
}

void TessaroForm::cmdConnect_Click() {
    DisconnectRequested = 0;
    port_ = view.Value("optComport(0)") != 0 ? "COM1" : "COM2";
    const std::string settingsText = port_ + ":" + ChooseMeter();
    const bool opened = kordel.OPENCOM(settingsText) != 0;
    if (!opened) {
        livePort.Closed();
        // The library's reason (not found, busy, permission denied, ...) below the message.
        view.MsgBoxInformative("Could not open COM port!", kordel.LastErrorText(), vbOKOnly);
        if (pump.Ending())
            return;
    } else {
        livePort.Opened(settingsText);
        ShowConnection(view, true);
    }
    if (liveObserver != nullptr)
        liveObserver->OnConnect(settingsText.substr(0, 4), opened);
    MultimeterDisplay();
}

void TessaroForm::cmdDisconnect_Click() {
    reader.StopReading();
    DisconnectRequested = 1;
    livePort.Closed();
    reader.ClosePort();
    ShowConnection(view, false);
}

Decoded TessaroForm::LiveReading() {
    Decoded d;
    if (!livePort.Away() || livePort.Reopen(kordel, pump)) {
        DecodeReading();
        d = decoded_;
        if (!d.HasFrame() && !pump.Ending())
            livePort.CheckGone(kordel);
    } else {
        decoded_ = d;  // no decode: the last one no longer stands
    }
    if (pump.Ending())
        return {};
    DisplayStatusInfo(d.text);
    return d;
}

LivePass TessaroForm::PassOf(const Decoded& d) const {
    LivePass p;
    p.outcome = d.outcome;
    p.reading = d.text;
    p.raw = d.value;
    const double y = Cook(d.value);
    p.corrected = NumberText(y);
    if (std::isfinite(y)) {
        p.value = LeadingNumber(p.corrected);
        p.display = NumFormat::FormatSignificant(p.value, 4);
    } else {
        // No finite value: the display shows what it is (Inf, -Inf, NaN), never a number.
        p.value = y;
        p.display = p.corrected.substr(p.corrected.front() == ' ' ? 1 : 0);
    }
    p.overload = d.OverloadWord();
    p.unit = d.unit;
    p.units = d.units;
    p.label = d.Label(LabelScript::Unicode);
    p.frame = d.frame;
    return p;
}

void TessaroForm::ShowPass(const LivePass& pass) {
    view.SetText("lblValue", pass.display);
    view.SetText("lblUnit", pass.label);
}

void TessaroForm::MultimeterDisplay() {
    do {
        pump.DoEvents();
        if (pump.Ending())
            return;
        // The reading, with the status set from it. A pass on a port that is not open takes no
        // time of its own; it does not spin, as the frame read waits for window events after
        // every read that failed at once.
        const Decoded decoded = LiveReading();
        if (pump.Ending())
            return;
        const LivePass pass = PassOf(decoded);
        ShowPass(pass);
        if (liveObserver != nullptr)
            liveObserver->OnLivePass(pass);
        if (LoggerArmed == 1) {
            Datalogger();
            if (pump.Ending())
                return;
        }
    } while (DisconnectRequested != 1);
}

void TessaroForm::DisplayStatusInfo(const std::string& reading) {
    ShowConnection(view, !reading.empty());
}

std::string TessaroForm::ChooseMeter() {
    // To be found: the port opens with the first meter's settings, and the search reopens it
    // with each meter's in turn.
    searching_ = Meter == kFindMeter;
    if (searching_ || !reader.Choose(Meter))
        reader.Choose(protocols::kDefaultMeter);
    return reader.Meter()->Settings().ModeText();
}

Decoded TessaroForm::SearchMeter() {
    view.ShowStatus("Finding the meter on " + port_ + "...");
    MeterSearchResult found =
        FindMeter(kordel, pump, reader, port_, [this] { return DisconnectRequested != 0; });
    if (pump.Ending() || found.decoded.outcome == FrameOutcome::Stop)
        return found.decoded;
    // Said once; the message stays until the reader has something else to say.
    status_.clear();
    if (found.decoded.HasFrame()) {
        searching_ = false;
        // Kept as the chosen meter, unless another was chosen while the search ran.
        if (Meter == kFindMeter)
            Meter = found.meter;
        livePort.Opened(found.settings);
        view.ShowStatus("Meter found on " + port_ + ": " + found.meter + " (" +
                        std::string(reader.Meter()->Description()) + "), " +
                        found.settings.substr(port_.size() + 1));
    } else {
        view.ShowStatus("No meter found on " + port_ +
                        ": no meter's frames came at any meter's line settings; trying again");
    }
    return found.decoded;
}

std::string_view TessaroForm::ConnectedMeter() const {
    return reader.Meter()->Name();
}

std::string TessaroForm::ReadingUnits() const {
    return decoded_.units;
}

std::string TessaroForm::DecodeReading() {
    if (searching_) {
        decoded_ = SearchMeter();
        return decoded_.text;
    }
    decoded_ = reader.Decode();
    if (pump.Ending())
        return decoded_.text;
    std::string status;
    if (!decoded_.HasFrame() && reader.NoValidFrame)
        status = "no valid frame for meter " + std::string(ConnectedMeter());
    if (status != status_) {
        status_ = status;
        view.ShowStatus(status_);
    }
    return decoded_.text;
}

std::string TessaroForm::DisplayValue(const std::string& text) {
    // A corrected value without a finite value shows as what it is, never as a number.
    std::string shown = CorrectedHasValue(text)
                            ? NumFormat::FormatSignificant(LeadingNumber(text), 4)
                            : text.substr(text.front() == ' ' ? 1 : 0);
    view.SetText("lblValue", shown);
    return shown;
}

}  // namespace tessaro
