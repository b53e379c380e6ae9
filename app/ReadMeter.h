// tessaro-cli read: the window's form and its live loop on the console. The form decodes,
// corrects and shows every frame as the window does (TessaroForm::MultimeterDisplay); a
// LiveObserver prints one line per pass from what the pass showed, so the console's text can
// never differ from the window's.
#pragma once

#include <optional>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "form/LiveObserver.h"
#include "reader/Interfaces.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

class TessaroForm;

struct ReadOptions {
    std::string port = "COM1";  // COM1 to COM9, or HID1 to HID9 (a USB HID cable, ports/HidPort.h)
    long count = -1;            // frame lines to print; -1 until stopped
    bool cook = false;          // the correction y = A * x + B, as the "Cook" check box gives it
    std::string cookA = "1";
    std::string cookB = "0";
    bool tsv = false;    // reading, corrected value and display text, tab-separated
    bool label = false;  // and the window's unit and mode label
    // The meter's protocol, a name of protocols::Meters(), or "auto" (found on the port).
    std::string meter{protocols::kDefaultMeter};
    std::string device{};  // --port with a device path: `port` is mapped to it for this run
    // The meter's name where several are read: every line it prints starts with it ("bench1: "
    // on plain lines and on standard error, "bench1" and a TAB on TSV lines). Empty for one.
    std::string name{};
};

// Exit statuses of tessaro-cli read (2 is a usage error, from the command line).
enum ReadStatus : int {
    kReadDone = 0,     // count frame lines printed, a stop signal, or a closed pipe
    kReadFailed = 1,   // the port did not open, or standard output could not be written
    kReadNoFrame = 3,  // with a count: no frame came, after the one DISCONNECTED line
};

// The line of one pass: the display text with the lit unit and AC/DC annunciators
// ("-.001234 V DC"), or "DISCONNECTED" for a pass without a reading; with tsv the reading as
// decoded, the corrected value and the display text, tab-separated. Ends in "\n". An overload
// says the meter's word (OL) in place of the display text ("OL Ohm") and of the reading.
// With a label (given for --label: the label the window shows under its display, in its words and
// the ASCII script) the line ends with it: in parentheses after the plain line ("-.001234 V DC (mV
// DC AUTO)", "OL Ohm (OL MOhm)"; nothing when it is empty), as a fourth field of the TSV line.
std::string ReadLine(const LivePass& pass, bool tsv,
                     const std::optional<std::string>& label = std::nullopt);

// Prints the line of every pass to `out` (flushed at once). With a count (count > 0) it presses
// DISCONNECT, which ends the loop with that pass, once `count` frame lines are printed, or at
// the first pass without a frame when no frame came before it; a pass without a frame after
// one that had a frame prints its DISCONNECTED line and does not count (the meter is read on
// until it sends again). A write that fails presses DISCONNECT too: a closed pipe ends the
// reading as done, any other error as failed. A pass during which DISCONNECT came from
// elsewhere (a stop signal) prints nothing.
class ReadPrinter : public LiveObserver {
  public:
    // `name`: the meter's, before each line (ReadOptions::name); empty for none.
    ReadPrinter(TessaroForm& form, bool tsv, long count, std::FILE* out, bool label = false,
                const std::string& name = {});
    void OnLivePass(const LivePass& pass) override;
    long Printed() const { return printed_; }  // frame lines
    bool NoFrame() const { return noFrame_; }
    // errno of the write to `out` that failed; 0 while every write went through.
    int WriteError() const { return writeError_; }

  private:
    TessaroForm& form_;
    bool tsv_;
    bool label_;
    long count_;
    std::FILE* out_;
    std::string prefix_;
    long printed_ = 0;
    bool noFrame_ = false;
    int writeError_ = 0;
};

// One meter's form as tessaro-cli reads it: the window's form on the console's stand-ins, with
// the options' correction and meter, its port options.port. Messages go to err (each line
// starting with options.name and ": " where a name is given), a status the window would show
// ("no valid frame for meter fs9922") once.
class MeterForm {
  public:
    MeterForm(const ReadOptions& options, KordelFunctions& kordel, std::FILE* err);
    ~MeterForm();
    MeterForm(const MeterForm&) = delete;
    MeterForm& operator=(const MeterForm&) = delete;

    TessaroForm& Form();
    // Presses CONNECT with `observer` told of every pass; returns after DISCONNECT (pressed by
    // the observer, by a stop signal, or once stopWhen, asked at every pump, says true), or at
    // once with false when the port did not open ("Could not open COM port!" and the reason on
    // err).
    bool Connect(LiveObserver& observer, std::function<bool()> stopWhen = {});

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Reads the meter on options.port through `kordel` as CONNECT does, printing a line per pass,
// until options.count frame lines are printed or a stop signal comes (app/StopSignals.h); then
// it presses DISCONNECT, which closes the port. A device that goes away meanwhile is reopened
// when it comes back (TessaroForm::LiveReading), with DISCONNECTED lines until then. Returns a
// ReadStatus: kReadFailed when the port could not be opened ("Could not open COM port!" and
// the library's reason on err) or `out` could not be written (said on err; a closed pipe is
// kReadDone), kReadNoFrame when a count was given and no frame came. Each status the window
// would show ("no valid frame for meter fs9922") goes to err once.
int ReadMeter(const ReadOptions& options, KordelFunctions& kordel, std::FILE* out, std::FILE* err);

}  // namespace tessaro
