#include "app/ReadMeter.h"

#include <set>
#include <string_view>

#include "app/ConsoleView.h"
#include "form/NamedPortKordel.h"
#include "form/TessaroForm.h"

namespace tessaro {
namespace {

constexpr std::string_view kOpenFailed = "Could not open COM port!";

// The console's view; a port that cannot be opened is reported on its own line and ends the
// program instead of running the loop on the closed port as the window does.
class ReadView : public ConsoleView {
  public:
    explicit ReadView(std::FILE* err) : err_(err) {}
    bool openFailed = false;

    int MsgBox(std::string_view prompt, int style, std::string_view title) override {
        if (prompt != kOpenFailed)
            return ConsoleView::MsgBox(prompt, style, title);
        std::fprintf(err_, "%.*s\n", static_cast<int>(prompt.size()), prompt.data());
        openFailed = true;
        EndProgram();
        return vbOK;
    }

    void ShowStatus(std::string_view text, std::string_view) override {
        if (text.empty() || !shown_.emplace(text).second)
            return;
        std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(err_);
    }

  private:
    std::FILE* err_;
    std::set<std::string, std::less<>> shown_;
};

}  // namespace

std::string ReadLine(const LivePass& pass, bool tsv) {
    if (tsv)
        return pass.reading + "\t" + pass.corrected + "\t" + pass.display + "\n";
    if (pass.reading.empty())
        return "DISCONNECTED\n";
    return pass.display + (pass.units.empty() ? "" : " " + pass.units) + "\n";
}

ReadPrinter::ReadPrinter(TessaroForm& form, bool tsv, long count, std::FILE* out)
    : form_(form), tsv_(tsv), count_(count), out_(out) {}

void ReadPrinter::OnLivePass(const LivePass& pass) {
    if (form_.DisconnectRequested == 1)
        return;
    const std::string line = ReadLine(pass, tsv_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    if (count_ > 0 && ++printed_ >= count_)
        form_.cmdDisconnect_Click();
}

int ReadMeter(const ReadOptions& options, KordelFunctions& kordel, std::FILE* out, std::FILE* err) {
    NamedPortKordel port(kordel, options.port);
    ReadView view(err);
    ConsolePump pump;
    ConsoleClipboard clipboard;
    TessaroForm form(view, pump, port, clipboard);
    view.form = &form;
    view.pump = &pump;

    if (options.cook) {
        view.SetValue("chkCook", 1);
        view.SetText("txtCookA", options.cookA);
        view.SetText("txtCookB", options.cookB);
    }
    form.Form_Load();
    form.SetMeter(options.meter);
    // A USB HID cable hands a 7-bit character over with its parity bit in bit 7.
    form.meterReader.SetParityInByte(options.port.rfind("HID", 0) == 0);

    ReadPrinter printer(form, options.tsv, options.count, out);
    form.liveObserver = &printer;
    pump.onInterrupt = [&form] { form.cmdDisconnect_Click(); };

    form.cmdConnect_Click();  // returns after DISCONNECT, or at once if the port did not open
    return view.openFailed ? 1 : 0;
}

}  // namespace tessaro
