// The engine of the main window frmTessaro: its form-level fields and its event handlers and
// routines, with the single-threaded, re-entrant behaviour of the program (loops inside click
// handlers, nested CONNECT, flags read at fixed points). The Qt window only binds widgets to it.
#pragma once

#include <cstdint>
#include <string>

#include "form/LiveObserver.h"
#include "form/LivePort.h"
#include "reader/FrameReader.h"
#include "reader/Interfaces.h"

namespace tessaro {

class FormSettingsKeeper;  // logger/SettingsKeeper.h
class mExcel;              // logger/WorkbookSteps.h

class TessaroForm {
  public:
    TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel, Clipboard& clipboard);

    FormView& view;
    EventPump& pump;
    KordelFunctions& kordel;
    Clipboard& clipboard;
    // Optional collaborators; without them the settings are not kept and F6 does nothing.
    FormSettingsKeeper* settings = nullptr;
    mExcel* excel = nullptr;
    // Told what every live pass produced (tessaro-cli read prints from it); none by default.
    LiveObserver* liveObserver = nullptr;
    // A live pass that got no reading may have taken no time at all (port not open: every
    // READBYTE fails at once); before the next pass the loop then waits this long for events,
    // so that it keeps no processor busy (a click ends the wait at once). 0: no wait, for a
    // caller whose loop never runs on a closed port (tessaro-cli read ends when it cannot
    // open the port, and a silent meter's pass takes eleven read time-outs).
    int idleWaitMs = 100;

    mTessaro reader;  // module mTessaro
    // The port CONNECT opened, reopened by the live loop when its device comes back.
    LivePort livePort;

    // Form-level fields.
    std::uint8_t DisconnectRequested = 0;
    std::uint8_t LoggerArmed = 0;
    std::string LoggedData;
    float SampleTime = 0;
    float MinY = 0;
    float MaxY = 0;
    float PreviousY = 0;
    float CookA = 1;
    float CookB = 0;

    // Start, end, connection and live loop (TessaroForm.cpp).
    void Form_Load();
    void Form_Unload(int& Cancel);
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    void mnuAbout_Click();
    void mnuExit_Click();
    void MultimeterDisplay();
    // The next reading of the live port, with the connection status set from it: the live loop
    // and the data logger's waits read through it. When the device went away, the port is
    // closed and every call waits about a second for it (trying to reopen it every half
    // second) and gives the empty reading until it is back.
    std::string LiveReading();
    void DisplayStatusInfo(const std::string& reading);
    // Returns the text it showed.
    std::string DisplayValue(const std::string& text);

    // Linear value correction (form/Cook.cpp).
    void CheckCooked();
    void Cook(std::string& text);
    void chkCook_Click();
    void txtCookA_Change();
    void txtCookB_Change();

    // Data logger (form/Datalogger.cpp).
    void cmdStart_Click();
    void cmdStop_Click();
    void Datalogger();
    void LoggerDisplayValues(int i, float t, const std::string& y);

    // Clipboard export and viewer (form/CopyToClipboard.cpp).
    void CopyToClipboard(int mode);
    void mnuCopyActualvalue_Click();
    void mnuCopyLoggedData_Click();
    void mnuCopyAddActual_Click();
    void mnuViewClipboard_Click();
    void mnuDecSeparatorIsComma_Click();

    // Chart export (form/ExcelDiagram.cpp).
    void ExcelDiagram();
    void mnuCreateEXCELdiagram_Click();
};

}  // namespace tessaro
