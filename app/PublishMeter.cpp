#include "app/PublishMeter.h"

#include "form/TessaroForm.h"
#include "reader/NumberText.h"

namespace tessaro {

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
    MeterForm meter(options, kordel, err);
    PublishObserver observer(meter.Form(), sink, ended);
    // The observer ends a reading that gets frames; stopWhen also one that waits for a port.
    return meter.Connect(observer, ended) ? 0 : 1;
}

}  // namespace tessaro
