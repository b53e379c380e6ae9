// The unit and mode label under the big display: what the meter shows beside the digits.
#include "form/TessaroForm.h"
#include "reader/DisplayLabel.h"
#include "reader/protocols/Lcd14.h"

namespace tessaro {

void TessaroForm::DisplayUnit(const std::string& reading) {
    view.SetText("lblUnit", reading.empty() ? std::string()
                                            : FrameLabel(reader.FrameBytes, LabelScript::Unicode));
}

bool TessaroForm::FrameShowsOverload() const {
    return protocols::Lcd14::LitSymbols(reader.FrameBytes).overload;
}

}  // namespace tessaro
