// The unit and mode label under the big display: what the meter shows beside the digits.
#include "form/TessaroForm.h"
#include "reader/DisplayLabel.h"
#include "reader/protocols/Lcd14.h"

namespace tessaro {

void TessaroForm::DisplayUnit(const std::string& reading) {
    view.SetText("lblUnit", reading.empty() ? std::string() : UnitLabel(LabelScript::Unicode));
}

std::string TessaroForm::UnitLabel(LabelScript script) const {
    if (meterReader.Meter() != nullptr)
        return ReadingLabel(meterReader.LastReading, script);
    return FrameLabel(reader.FrameBytes, script);
}

bool TessaroForm::FrameShowsOverload() const {
    if (meterReader.Meter() != nullptr)
        return meterReader.LastReading.state == protocols::ReadingState::Overload;
    return protocols::Lcd14::LitSymbols(reader.FrameBytes).overload;
}

std::string TessaroForm::OverloadWord() const {
    if (!FrameShowsOverload())
        return {};
    if (meterReader.Meter() != nullptr)
        return ReadingText(meterReader.LastReading);
    return "OL";
}

}  // namespace tessaro
