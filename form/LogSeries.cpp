#include "form/LogSeries.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "form/NamedPortKordel.h"
#include "form/SeriesJournal.h"
#include "form/TessaroForm.h"
#include "form/platform/JournalFile.h"
#include "logger/TextRoutines.h"

namespace tessaro {

namespace {

constexpr std::string_view kQuestion = "Copy values to clipboard?";
constexpr std::string_view kOpenFailed = "Could not open COM port!";

// The console's view, with the logger's output on top: every line is printed when the series
// shows its index (right after the line was appended), and message boxes are answered here.
class LogView : public FormView {
  public:
    LogView(FormView& base, const LogOptions& options, std::FILE* out, std::FILE* err)
        : base_(base), options_(options), out_(out), err_(err) {}

    TessaroForm* form = nullptr;
    SeriesJournals* csv = nullptr;  // --csv: the series' journal
    bool failed = false;
    bool abort = false;
    // errno of a write to standard output that failed (its lines, or the CSV with --csv -):
    // the series ends at once. 0 while every write went through.
    int writeError = 0;

    std::string Text(std::string_view control) const override { return base_.Text(control); }
    void SetText(std::string_view control, std::string_view text) override {
        base_.SetText(control, text);
        if (control == "lbli")
            PrintNewLines();
    }
    int Value(std::string_view control) const override { return base_.Value(control); }
    void SetValue(std::string_view control, int value) override { base_.SetValue(control, value); }
    void SetForeColor(std::string_view control, Rgb colour) override {
        base_.SetForeColor(control, colour);
    }
    int MsgBox(std::string_view prompt, int style, std::string_view title) override {
        if (prompt == kQuestion) {
            // The series is over: the live pass that ran it is the last one.
            form->DisconnectRequested = 1;
            return vbNo;
        }
        const int answer = base_.MsgBox(prompt, style, title);
        if ((style & vbCritical) != 0) {
            failed = true;
            form->DisconnectRequested = 1;
        }
        return answer;
    }
    int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                          std::string_view title) override {
        const int answer = base_.MsgBoxInformative(prompt, informative, style, title);
        if (prompt == kOpenFailed) {
            failed = true;
            abort = true;  // nothing to log on a port that is not open
        }
        return answer;
    }
    void ShowClipboardViewer(std::string_view) override {}
    void EndProgram() override { base_.EndProgram(); }
    void ShowStatus(std::string_view text, std::string_view) override {
        // A journal on standard output that went off is the output failing, said at the end.
        CheckCsvOnStandardOutput();
        if (writeError != 0 || text.empty() || !statuses_.emplace(text).second)
            return;
        std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(err_);
    }

  private:
    void CheckCsvOnStandardOutput() {
        if (writeError != 0 || options_.csv != "-" || csv == nullptr || !csv->Last() ||
            csv->Last()->On())
            return;
        writeError = csv->Last()->OffError() != 0 ? csv->Last()->OffError() : EIO;
    }

    void PrintNewLines() {
        CheckCsvOnStandardOutput();
        if (writeError != 0)
            return;
        const std::string& text = form->LoggedData;
        if (text.size() < printed_)
            printed_ = 0;
        std::string lines = text.substr(printed_);
        printed_ = text.size();
        if (options_.comma)
            lines = StringLIB1::ReplaceAll(lines, ".", ",");
        if (!options_.crlf)
            lines = StringLIB1::ReplaceAll(lines, "\r\n", "\n");
        if (options_.csv == "-")
            return;  // standard output carries the CSV
        errno = 0;
        std::fwrite(lines.data(), 1, lines.size(), out_);
        if (std::fflush(out_) != 0 || std::ferror(out_))
            writeError = errno != 0 ? errno : EIO;
    }

    FormView& base_;
    const LogOptions& options_;
    std::FILE* out_;
    std::FILE* err_;
    std::size_t printed_ = 0;
    std::set<std::string, std::less<>> statuses_;
};

// The console's pump; a SIGINT seen after any pump acts like STOP. It also ends the live loop
// when it comes before the series has begun.
class LogPump : public EventPump {
  public:
    LogPump(EventPump& base, LogView& view, std::function<bool()> interrupted)
        : base_(base), view_(view), interrupted_(std::move(interrupted)) {}

    void DoEvents() override {
        base_.DoEvents();
        CheckInterrupt();
    }
    void WaitForEvents(int maxMs) override {
        base_.WaitForEvents(maxMs);
        CheckInterrupt();
    }
    bool Ending() const override { return view_.abort || view_.writeError != 0 || base_.Ending(); }

  private:
    void CheckInterrupt() {
        if (stopped_ || !interrupted_ || !interrupted_())
            return;
        stopped_ = true;
        view_.form->cmdStop_Click();
        view_.form->DisconnectRequested = 1;
    }

    EventPump& base_;
    LogView& view_;
    std::function<bool()> interrupted_;
    bool stopped_ = false;
};

// Why `file` cannot take the series' CSV, checked before the port opens so that a series is not
// run for nothing; empty when it can. A FIFO or a device is opened by the series itself (a FIFO
// waits there for its reader).
std::string CsvFileProblem(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    const bool existed = std::filesystem::exists(status);
    if (existed && std::filesystem::is_directory(status))
        return std::strerror(EISDIR);
    if (existed && !std::filesystem::is_regular_file(status))
        return {};
    errno = 0;
    std::FILE* f = platform::OpenStream(file, "ab");  // creates it, or keeps what it holds
    if (f == nullptr)
        return std::strerror(errno != 0 ? errno : EACCES);
    std::fclose(f);
    if (!existed)
        std::filesystem::remove(file, error);
    return {};
}

}  // namespace

void ShowDataInfoBeforeSeries(FormView& view) {
    for (const auto& [label, caption] : {std::pair{"lbli", "i = 0"},
                                         {"lblt", "t = 0"},
                                         {"lbly", "y ="},
                                         {"lbldy", "dy ="},
                                         {"lblMin", "MIN ="},
                                         {"lblMax", "MAX ="}})
        view.SetText(label, caption);
}

int RunLogSeries(const LogOptions& options, FormView& view, EventPump& pump,
                 KordelFunctions& kordel, Clipboard& clipboard, std::FILE* out, std::FILE* err,
                 std::function<bool()> interrupted) {
    if (!options.csv.empty() && options.csv != "-") {
        const std::string problem = CsvFileProblem(options.csv);
        if (!problem.empty()) {
            std::fprintf(err, "tessaro-cli log: cannot write the CSV file %s: %s\n",
                         options.csv.c_str(), problem.c_str());
            return 1;
        }
    }
    LogView logView(view, options, out, err);
    LogPump logPump(pump, logView, std::move(interrupted));
    NamedPortKordel logKordel(kordel, options.port);
    TessaroForm form(logView, logPump, logKordel, clipboard);
    logView.form = &form;
    form.SetMeter(options.meter);
    std::optional<SeriesJournals> csv;
    if (!options.csv.empty()) {
        csv.emplace(SeriesJournals::ToFile(options.csv));
        form.journals = &*csv;
        logView.csv = &*csv;
    }

    ShowDataInfoBeforeSeries(logView);
    logView.SetText("txtInterval", options.dt);
    logView.SetText("txttmax", options.tmax);
    logView.SetValue("chkCook", options.cook ? 1 : 0);
    logView.SetText("txtCookA", options.cookA);
    logView.SetText("txtCookB", options.cookB);
    logView.SetValue("optComport(0)", 1);

    form.cmdStart_Click();
    form.cmdConnect_Click();  // the series runs in the first live pass, which is the last
    if (logView.abort)
        return 1;
    form.reader.ClosePort();
    if (logView.writeError != 0) {
        // The series ended at its write: what it logged is in the CSV file, completed.
        if (csv)
            csv->CompleteAll();
        if (logView.writeError == EPIPE)
            return 0;  // the reader of the pipe has all it wanted (| head -1)
        std::fprintf(err, "tessaro-cli log: cannot write to standard output: %s\n",
                     std::strerror(logView.writeError));
        return 1;
    }

    for (const char* label : {"lbli", "lblt", "lbly", "lbldy", "lblMin", "lblMax"}) {
        const std::string caption = logView.Text(label);
        std::fprintf(err, "%s\n", caption.c_str());
    }
    // A CSV that could not be written all through fails the command (the reason went to err
    // as the window's status bar would show it).
    const bool csvLost = csv && csv->Last() && !csv->Last()->On();
    return logView.failed || csvLost ? 1 : 0;
}

}  // namespace tessaro
