#include "app/ReadMeter.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "app/ConsoleView.h"
#include "form/NamedPortKordel.h"
#include "form/TessaroForm.h"
#include "reader/DisplayLabel.h"

namespace tessaro {
namespace {

constexpr std::string_view kOpenFailed = "Could not open COM port!";

// The console's view; a port that cannot be opened is reported (the message and the library's
// reason, a line each) and ends the program instead of running the loop on the closed port as
// the window does.
class ReadView : public ConsoleView {
  public:
    ReadView(std::FILE* errStream, const std::string& name) {
        err = errStream;
        prefix = name.empty() ? std::string() : name + ": ";
    }
    bool openFailed = false;

    int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                          std::string_view title) override {
        const int answer = ConsoleView::MsgBoxInformative(prompt, informative, style, title);
        if (prompt == kOpenFailed) {
            openFailed = true;
            EndProgram();
        }
        return answer;
    }

    void ShowStatus(std::string_view text, std::string_view) override {
        if (text.empty() || !shown_.emplace(text).second)
            return;
        std::fprintf(err, "%s%.*s\n", prefix.c_str(), static_cast<int>(text.size()), text.data());
        std::fflush(err);
    }

  private:
    std::set<std::string, std::less<>> shown_;
};

}  // namespace

std::string ReadLine(const LivePass& pass, bool tsv, const std::optional<std::string>& label) {
    const std::string words = label && !pass.reading.empty() ? *label : "";
    // An overload shows the meter's word in place of the reading and of the display's 0, which
    // is no value (an open circuit is not a short); the corrected value stays as Cook gave it.
    const bool overload = !pass.reading.empty() && !pass.overload.empty();
    if (tsv) {
        return (overload ? pass.overload : pass.reading) + "\t" + pass.corrected + "\t" +
               pass.display + (label ? "\t" + words : "") + "\n";
    }
    if (pass.reading.empty())
        return "DISCONNECTED\n";
    return (overload ? pass.overload : pass.display) +
           (pass.units.empty() ? "" : " " + pass.units) +
           (words.empty() ? "" : " (" + words + ")") + "\n";
}

ReadPrinter::ReadPrinter(TessaroForm& form, bool tsv, long count, std::FILE* out, bool label,
                         const std::string& name)
    : form_(form),
      tsv_(tsv),
      label_(label),
      count_(count),
      out_(out),
      prefix_(name.empty() ? std::string() : name + (tsv ? "\t" : ": ")) {}

void ReadPrinter::OnLivePass(const LivePass& pass) {
    if (form_.DisconnectRequested == 1)
        return;
    // The window's label of the reading (lblUnit), in the console's script.
    // One write per line: the stream's lock keeps the lines of meters read on other threads
    // from coming between its parts.
    const std::string line =
        prefix_ +
        ReadLine(pass, tsv_,
                 label_ ? std::optional(form_.UnitLabel(LabelScript::Ascii)) : std::nullopt);
    errno = 0;
    std::fwrite(line.data(), 1, line.size(), out_);
    if (std::fflush(out_) != 0 || std::ferror(out_)) {
        writeError_ = errno != 0 ? errno : EIO;
        form_.cmdDisconnect_Click();
        return;
    }
    if (pass.reading.empty()) {
        if (count_ > 0 && printed_ == 0) {
            noFrame_ = true;
            form_.cmdDisconnect_Click();
        }
        return;
    }
    if (count_ > 0 && ++printed_ >= count_)
        form_.cmdDisconnect_Click();
}

struct MeterForm::Parts {
    Parts(const ReadOptions& options, KordelFunctions& kordel, std::FILE* err)
        : port(kordel, options.port), view(err, options.name), form(view, pump, port, clipboard) {}
    NamedPortKordel port;
    ReadView view;
    ConsolePump pump;
    ConsoleClipboard clipboard;
    TessaroForm form;
};

MeterForm::MeterForm(const ReadOptions& options, KordelFunctions& kordel, std::FILE* err)
    : parts_(std::make_unique<Parts>(options, kordel, err)) {
    ReadView& view = parts_->view;
    TessaroForm& form = parts_->form;
    view.form = &form;
    view.pump = &parts_->pump;
    if (options.cook) {
        view.SetValue("chkCook", 1);
        view.SetText("txtCookA", options.cookA);
        view.SetText("txtCookB", options.cookB);
    }
    form.Form_Load();
    form.SetMeter(options.meter);
    parts_->pump.onInterrupt = [&form] { form.cmdDisconnect_Click(); };
}

MeterForm::~MeterForm() = default;

TessaroForm& MeterForm::Form() {
    return parts_->form;
}

bool MeterForm::Connect(LiveObserver& observer, std::function<bool()> stopWhen) {
    parts_->form.liveObserver = &observer;
    parts_->pump.stopWhen = std::move(stopWhen);
    parts_->form
        .cmdConnect_Click();  // returns after DISCONNECT, or at once if the port did not open
    parts_->form.liveObserver = nullptr;
    return !parts_->view.openFailed;
}

int ReadMeter(const ReadOptions& options, KordelFunctions& kordel, std::FILE* out, std::FILE* err) {
    MeterForm meter(options, kordel, err);
    TessaroForm& form = meter.Form();
    ReadPrinter printer(form, options.tsv, options.count, out, options.label, options.name);
    if (!meter.Connect(printer))
        return kReadFailed;
    if (printer.WriteError() == EPIPE)
        return kReadDone;  // the reader of the pipe has all it wanted (| head -1)
    if (printer.WriteError() != 0) {
        std::fprintf(err, "tessaro-cli read: cannot write to standard output: %s\n",
                     std::strerror(printer.WriteError()));
        return kReadFailed;
    }
    return printer.NoFrame() ? kReadNoFrame : kReadDone;
}

}  // namespace tessaro
