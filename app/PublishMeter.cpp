#include "app/PublishMeter.h"

#include <set>
#include <string_view>

#include "app/ConsoleView.h"
#include "form/NamedPortKordel.h"
#include "form/TessaroForm.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

constexpr std::string_view kOpenFailed = "Could not open COM port!";

// The console's view, as tessaro-cli read's: a port that cannot be opened ends the program;
// each status the window would show goes to err once.
class PublishView : public ConsoleView {
  public:
    explicit PublishView(std::FILE* errStream) { err = errStream; }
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
        std::fprintf(err, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(err);
    }

  private:
    std::set<std::string, std::less<>> shown_;
};

}  // namespace

publish::MeterReading ReadingOfPass(const TessaroForm& form, const LivePass& pass,
                                    std::chrono::system_clock::time_point time) {
    publish::MeterReading reading;
    reading.time = time;
    if (pass.reading.empty()) {
        reading.status = publish::ReadingStatus::NoFrame;
        return reading;
    }
    const Decoded& decoded = form.LastDecoded();
    reading.unit = std::string(protocols::UnitSymbol(decoded.unit));
    reading.label = decoded.Label(LabelScript::Unicode);
    if (decoded.overload) {
        reading.status = publish::ReadingStatus::Overload;
        return reading;
    }
    // A display without a value (another meter's blank display) has no number either.
    if (decoded.reading && decoded.reading->state == protocols::ReadingState::Blank)
        return reading;
    reading.raw = LeadingNumber(pass.reading);
    // A correction beyond the number range gives " Inf", "-Inf" or " NaN": no value.
    const std::string& c = pass.corrected;
    if (c != " Inf" && c != "-Inf" && c != " NaN")
        reading.value = LeadingNumber(c);
    return reading;
}

PublishObserver::PublishObserver(TessaroForm& form, publish::ReadingSink& sink,
                                 std::function<bool()> ended)
    : form_(form), sink_(sink), ended_(std::move(ended)) {}

void PublishObserver::OnLivePass(const LivePass& pass) {
    if (form_.DisconnectRequested == 1)
        return;
    const auto now = std::chrono::system_clock::now();
    if (ended_ && ended_()) {
        form_.cmdDisconnect_Click();
        return;
    }
    const bool noFrame = pass.reading.empty();
    if (noFrame && noFrame_)
        return;
    noFrame_ = noFrame;
    sink_.Take(ReadingOfPass(form_, pass, now));
}

int PublishMeter(const ReadOptions& options, KordelFunctions& kordel, publish::ReadingSink& sink,
                 std::function<bool()> ended, std::FILE* err) {
    NamedPortKordel port(kordel, options.port);
    PublishView view(err);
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
    form.reader.SetParityInByte(options.port.rfind("HID", 0) == 0);

    PublishObserver observer(form, sink, std::move(ended));
    form.liveObserver = &observer;
    pump.onInterrupt = [&form] { form.cmdDisconnect_Click(); };

    form.cmdConnect_Click();  // returns after DISCONNECT, or at once if the port did not open
    return view.openFailed ? 1 : 0;
}

}  // namespace tessaro
