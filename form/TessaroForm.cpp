// The main window's start and end, CONNECT and DISCONNECT, and the live loop that reads,
// decodes, corrects and shows one reading after another inside the CONNECT handler.
#include "form/TessaroForm.h"

#include "form/ControlOrder.h"
#include "logger/SettingsKeeper.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"

namespace tessaro {

namespace {

constexpr Rgb kConnected{0, 128, 0};
constexpr Rgb kNotConnected{192, 0, 0};

void ShowConnection(FormView& view, bool connected) {
    view.SetText("lblConnection", connected ? "CONNECTED" : "DISCONNECTED");
    view.SetForeColor("lblConnection", connected ? kConnected : kNotConnected);
}

}  // namespace

TessaroForm::TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel,
                         Clipboard& clipboard)
    : view(view), pump(pump), kordel(kordel), clipboard(clipboard), reader(kordel, pump, view) {}

void TessaroForm::Form_Load() {
    if (settings != nullptr)
        settings->LoadFormSettings(view, frmTessaroControls());
    CheckCooked();
}

void TessaroForm::Form_Unload(int& Cancel) {
    (void)Cancel;  // unloading always goes on
    // The program is already ending (Exit, then the window's own close): nothing more to do.
    if (pump.Ending())
        return;
    if (settings != nullptr)
        settings->SaveFormSettings(view, frmTessaroControls());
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
        view.Value("optComport(0)") != 0 ? "COM1:2400,N,8,1" : "COM2:2400,N,8,1";
    if (kordel.OPENCOM(settingsText) == 0) {
        livePort.Closed();
        // The library's reason (not found, busy, permission denied, ...) below the message.
        view.MsgBoxInformative("Could not open COM port!", kordel.LastErrorText(), vbOKOnly);
        if (pump.Ending())
            return;
    } else {
        livePort.Opened(settingsText);
        ShowConnection(view, true);
    }
    MultimeterDisplay();
}

void TessaroForm::cmdDisconnect_Click() {
    reader.StopReading();
    DisconnectRequested = 1;
    livePort.Closed();
    reader.ClosePort();
    ShowConnection(view, false);
}

std::string TessaroForm::LiveReading() {
    std::string r;
    if (!livePort.Away() || livePort.Reopen(kordel, pump)) {
        r = reader.DecodeReading();
        if (r.empty() && !pump.Ending())
            livePort.CheckGone(kordel);
    }
    if (pump.Ending())
        return {};
    DisplayStatusInfo(r);
    return r;
}

void TessaroForm::MultimeterDisplay() {
    do {
        pump.DoEvents();
        if (pump.Ending())
            return;
        std::string r = LiveReading();
        if (pump.Ending())
            return;
        // A pass spent waiting for a device that went away has waited already.
        bool idle = r.empty() && !livePort.Away();
        const std::string reading = r;
        Cook(r);
        const std::string shown = DisplayValue(r);
        if (liveObserver != nullptr)
            liveObserver->OnLivePass({reading, r, shown, reader.FrameBytes});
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

std::string TessaroForm::DisplayValue(const std::string& text) {
    std::string shown = NumFormat::FormatSignificant(LeadingNumber(text), 4);
    view.SetText("lblValue", shown);
    return shown;
}

}  // namespace tessaro
