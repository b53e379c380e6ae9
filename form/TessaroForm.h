// The engine of the main window frmTessaro: its form-level fields and its event handlers and
// routines, with the single-threaded, re-entrant behaviour of the program (loops inside click
// handlers, nested CONNECT, flags read at fixed points). The Qt window only binds widgets to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "form/LiveObserver.h"
#include "form/LivePort.h"
#include "form/ViewByteMonitor.h"
#include "reader/DisplayLabel.h"
#include "reader/FrameReader.h"
#include "reader/Interfaces.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

class FormSettingsKeeper;  // logger/SettingsKeeper.h
class mExcel;              // logger/WorkbookSteps.h
class SeriesJournal;       // form/SeriesJournal.h
class SeriesJournals;

class TessaroForm {
  public:
    TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel, Clipboard& clipboard);

    FormView& view;
    EventPump& pump;
    KordelFunctions& kordel;
    Clipboard& clipboard;
    // Optional collaborators; without them the settings are not kept, F6 does nothing and no
    // series is journalled.
    FormSettingsKeeper* settings = nullptr;
    mExcel* excel = nullptr;
    SeriesJournals* journals = nullptr;
    // The chart export's workbook write while it runs in the background (one at a time).
    std::shared_ptr<BackgroundWork> workbookWrite;
    // Told what every live pass produced (tessaro-cli read prints from it); none by default.
    LiveObserver* liveObserver = nullptr;

    // Where the reader shows every byte: txtLink of the view unless the window gives its own
    // (reader.SetByteMonitor).
    ViewByteMonitor byteMonitor{view};
    // Module mTessaro: the reader of the meter chosen at CONNECT (Meter).
    mTessaro reader;
    // The port CONNECT opened, reopened by the live loop when its device comes back.
    LivePort livePort;

    // The meter the next CONNECT reads, by its name in protocols::Meters(); today's meter
    // ("lcd14") unless the settings, the command line or Options > Meter chose another. Kept in
    // the settings file as the key Meter of the window's section.
    std::string Meter{protocols::kDefaultMeter};
    // Sets Meter to the meter of that name (or alias), or to kFindMeter ("auto": the next
    // CONNECT finds the meter, reader/MeterSearch.h, and keeps the one found as Meter); false,
    // Meter unchanged, for an unknown name. A running live loop keeps the meter it was
    // connected with.
    bool SetMeter(std::string_view name);

    // Form-level fields.
    std::uint8_t DisconnectRequested = 0;
    std::uint8_t LoggerArmed = 0;
    std::string LoggedData;
    float SampleTime = 0;
    float MinY = 0;
    float MaxY = 0;
    // The value of the previous sample, in the precision of the values it is compared with, so
    // that a steady reading changes by exactly 0.
    double PreviousY = 0;
    // Whether the running series has logged a value yet (samples without a frame log none), so
    // that MIN and MAX start from the series' first value.
    bool SeriesHasValue = false;
    float CookA = 1;
    float CookB = 0;

    // Start, end, connection and live loop (TessaroForm.cpp).
    void Form_Load();
    void Form_Unload(int& Cancel);
    // Ends the program as closing the window does, but asks nothing: the settings are saved, the
    // series journals completed, a running workbook write cancelled (SIGTERM, SIGHUP).
    void EndWithoutQuestions();
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    void mnuAbout_Click();
    void mnuExit_Click();
    void MultimeterDisplay();
    // The next decode of the live port, with the connection status set from it: the live loop
    // and the data logger's waits read through it. When the device went away, the port is
    // closed and every call waits about a second for it (trying to reopen it every half
    // second) and gives no frame until it is back.
    Decoded LiveReading();
    // A pass's value worked out once from its decode: the reading corrected (Cook), the text
    // the display shows, the overload word, the unit and the label.
    LivePass PassOf(const Decoded& decoded) const;
    // Shows a pass: its display text on lblValue and its label on lblUnit.
    void ShowPass(const LivePass& pass);
    void DisplayStatusInfo(const std::string& reading);
    // The reading text of the meter connected to (the reader's Decode, kept as LastDecoded).
    // When bytes came but no valid frame, the view's status says so ("no valid frame for meter
    // fs9922"); the status is cleared by the next pass with a frame or without any bytes.
    std::string DecodeReading();
    // The last decode: its frame, reading and what the views take from it.
    const Decoded& LastDecoded() const { return decoded_; }
    // Returns the text it showed: FormatSignificant of the value to 4 digits; "Inf", "-Inf" or
    // "NaN" for a corrected value without a finite value.
    std::string DisplayValue(const std::string& text);
    // The unit and mode label under the display (lblUnit) for the frame a reading text came
    // from: the frame's unit, prefix and annunciators, OL for an overload; empty without a
    // reading (form/DisplayUnit.cpp).
    void DisplayUnit(const std::string& reading);
    // Whether the last frame's display shows an overload: a digit shows the L of OL (its
    // reading then reads 0).
    bool FrameShowsOverload() const;
    // The word the last frame's display shows for an overload: "OL" for today's meter, another
    // meter's own word ("OL", "UL"); empty when it shows no overload.
    std::string OverloadWord() const;
    // The label of the last reading (today's meter: its frame; another meter: its reading).
    std::string UnitLabel(LabelScript script) const;

    // Linear value correction (form/Cook.cpp). A corrected value that is not a finite number
    // (a coefficient beyond the single range, which is held as an infinity) is written as
    // NumberText writes it, " Inf", "-Inf" or " NaN": a reading without a value, which the
    // display shows as such and the series does not log.
    void CheckCooked();
    void Cook(std::string& text);
    // The correction of a number: y = a * x + b.
    double Cook(double x) const;
    // Whether a corrected value text (Cook's) carries a finite value.
    static bool CorrectedHasValue(std::string_view corrected);
    void chkCook_Click();
    void txtCookA_Change();
    void txtCookB_Change();

    // Data logger (form/Datalogger.cpp).
    void cmdStart_Click();
    void cmdStop_Click();
    void Datalogger();
    void LoggerDisplayValues(int i, float t, const std::string& y);
    // The same for a sample logged from a pass, whose value is worked out already.
    void LoggerDisplayValues(int i, float t, const LivePass& pass);

    // Clipboard export and viewer (form/CopyToClipboard.cpp).
    void CopyToClipboard(int mode);
    void mnuCopyActualvalue_Click();
    void mnuCopyLoggedData_Click();
    void mnuCopyAddActual_Click();
    void mnuViewClipboard_Click();
    void mnuDecSeparatorIsComma_Click();

    // The current or last series as the journal's CSV (form/SeriesCsv.cpp): to a stream, or to
    // a file, written whole or not at all. False with `why` when there is none or it cannot be
    // written.
    bool WriteSeriesCsv(std::FILE* out, std::string& why) const;
    bool WriteSeriesCsv(const std::filesystem::path& file, std::string& why) const;
    // File > Export series as CSV...: asks for the file, writes it, says where in the status bar.
    void mnuExportSeriesCsv_Click();

    // Chart export (form/ExcelDiagram.cpp).
    void ExcelDiagram();
    void mnuCreateEXCELdiagram_Click();

  private:
    void Unload(bool ask);
    // The DATA INFO captions, the display, MinY, MaxY and PreviousY for the value text y, its
    // number v and the display's text of it.
    void LoggerDisplay(int i, float t, const std::string& y, double v, const std::string& shown);
    void ReportJournal(const SeriesJournal& journal);
    void ReportIncompleteJournals();
    // Prepares the reader of Meter for a new open of the port (a fresh frame sync) and returns
    // the mode text to open it with: "2400,N,8,1" for today's meter.
    std::string ChooseMeter();
    // The name of the meter being read, and the unit text of its last reading for LivePass.
    std::string_view ConnectedMeter() const;
    std::string ReadingUnits() const;

    // The next decode while the meter is searched for (Meter "auto"): a round of tries on the
    // port; the first frame of the meter found, or no frame.
    Decoded SearchMeter();

    std::string status_;  // what ShowStatus was last told
    Decoded decoded_;
    // The port CONNECT opened ("COM1"), and whether the meter is still to be found on it.
    std::string port_;
    bool searching_ = false;
};

}  // namespace tessaro
