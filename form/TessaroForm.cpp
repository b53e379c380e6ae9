// The main window's start and end, CONNECT and DISCONNECT, and the live loop that reads,
// decodes, corrects and shows one reading after another inside the CONNECT handler.
#include "form/TessaroForm.h"

#include "form/ControlOrder.h"
#include "logger/FormSettings.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

namespace {

constexpr Rgb kConnected{0, 128, 0};
constexpr Rgb kNotConnected{192, 0, 0};

// The settings key of the chosen meter, beside the controls' numbered keys.
constexpr std::string_view kMeterKey = "Meter";
// Today's meter's line: 2400 baud, no parity, 8 data bits, 1 stop bit.
constexpr std::string_view kDefaultModeText = "2400,N,8,1";

void ShowConnection(FormView& view, bool connected) {
    view.SetText("lblConnection", connected ? "CONNECTED" : "DISCONNECTED");
    view.SetForeColor("lblConnection", connected ? kConnected : kNotConnected);
}

}  // namespace

TessaroForm::TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel,
                         Clipboard& clipboard)
    : view(view),
      pump(pump),
      kordel(kordel),
      clipboard(clipboard),
      reader(kordel, pump, view),
      meterReader(kordel, pump, view) {}

void TessaroForm::Form_Load() {
    if (settings != nullptr) {
        settings->LoadFormSettings(view, frmTessaroControls());
        // A file without the key (written before meters could be chosen), or with a name this
        // program does not know, keeps today's meter.
        settings->SetIniSection(frmTessaroControls().formName);
        if (auto meter = settings->FindIniValue(kMeterKey))
            SetMeter(*meter);
    }
    CheckCooked();
}

bool TessaroForm::SetMeter(std::string_view name) {
    auto meter = protocols::MakeProtocol(name);
    if (!meter)
        return false;
    Meter = std::string(meter->Name());
    return true;
}

void TessaroForm::Form_Unload(int& Cancel) {
    (void)Cancel;  // unloading always goes on
    // The program is already ending (Exit, then the window's own close): nothing more to do.
    if (pump.Ending())
        return;
    if (settings != nullptr) {
        const NamedSetting named[] = {{kMeterKey, Meter, protocols::kDefaultMeter}};
        settings->SaveFormSettings(view, frmTessaroControls(), named);
    }
    if (LoggerArmed == 1) {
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
    const std::string settingsText =
        (view.Value("optComport(0)") != 0 ? "COM1:" : "COM2:") + ChooseMeter();
    if (kordel.OPENCOM(settingsText) == 0) {
        view.MsgBox("Could not open COM port!", vbOKOnly);
        if (pump.Ending())
            return;
    } else {
        ShowConnection(view, true);
    }
    MultimeterDisplay();
}

void TessaroForm::cmdDisconnect_Click() {
    reader.StopReading();
    meterReader.StopReading();
    DisconnectRequested = 1;
    reader.ClosePort();
    ShowConnection(view, false);
}

void TessaroForm::MultimeterDisplay() {
    do {
        pump.DoEvents();
        if (pump.Ending())
            return;
        std::string r = DecodeReading();
        if (pump.Ending())
            return;
        bool idle = r.empty();
        DisplayStatusInfo(r);
        const std::string reading = r;
        Cook(r);
        const std::string shown = DisplayValue(r);
        if (liveObserver != nullptr) {
            const std::string units = ReadingUnits();
            liveObserver->OnLivePass({reading, r, shown, reader.FrameBytes, units});
        }
        if (LoggerArmed == 1) {
            Datalogger();
            if (pump.Ending())
                return;
            idle = false;
        }
        if (idle && DisconnectRequested != 1 && idleWaitMs > 0) {
            pump.WaitForEvents(idleWaitMs);
            if (pump.Ending())
                return;
        }
    } while (DisconnectRequested != 1);
}

void TessaroForm::DisplayStatusInfo(const std::string& reading) {
    ShowConnection(view, !reading.empty());
}

std::string TessaroForm::ChooseMeter() {
    if (Meter != protocols::kDefaultMeter && meterReader.Choose(Meter))
        return meterReader.Meter()->Settings().ModeText();
    meterReader.Clear();
    return std::string(kDefaultModeText);
}

std::string_view TessaroForm::ConnectedMeter() const {
    const auto* meter = meterReader.Meter();
    return meter != nullptr ? meter->Name() : protocols::kDefaultMeter;
}

std::string TessaroForm::ReadingUnits() const {
    if (meterReader.Meter() != nullptr)
        return UnitText(meterReader.LastReading);
    return frames::UnitText(reader.FrameBytes);
}

std::string TessaroForm::DecodeReading() {
    std::string r;
    bool noValidFrame = false;
    if (meterReader.Meter() != nullptr) {
        r = meterReader.DecodeReading();
        noValidFrame = meterReader.NoValidFrame;
    } else {
        r = reader.DecodeReading();
        noValidFrame = reader.NoValidFrame;
    }
    if (pump.Ending())
        return r;
    std::string status;
    if (r.empty() && noValidFrame)
        status = "no valid frame for meter " + std::string(ConnectedMeter());
    if (status != status_) {
        status_ = status;
        view.ShowStatus(status_);
    }
    return r;
}

std::string TessaroForm::DisplayValue(const std::string& text) {
    std::string shown = NumFormat::FormatSignificant(LeadingNumber(text), 4);
    view.SetText("lblValue", shown);
    return shown;
}

}  // namespace tessaro
