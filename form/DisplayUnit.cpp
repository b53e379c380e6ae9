// The unit and mode label under the big display: what the meter shows beside the digits.
#include "form/TessaroForm.h"
#include "reader/DisplayLabel.h"

namespace tessaro {

void TessaroForm::DisplayUnit(const std::string& reading) {
    view.SetText("lblUnit", reading.empty() ? std::string() : UnitLabel(LabelScript::Unicode));
}

std::string TessaroForm::UnitLabel(LabelScript script) const {
    return decoded_.Label(script);
}

bool TessaroForm::FrameShowsOverload() const {
    return decoded_.overload;
}

std::string TessaroForm::OverloadWord() const {
    return decoded_.OverloadWord();
}

}  // namespace tessaro
