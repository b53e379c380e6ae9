// The main window's controls in their control order, which numbers the keys of its settings.
#pragma once

#include <string_view>

#include "logger/FormControls.h"

namespace tessaro {

// frmTessaro: 28 controls, then its twelve menu items (numbers 1 to 40). Settings files
// written by earlier runs rely on these numbers.
FormControls frmTessaroControls();

// Whether frmTessaro has a control of this name that the form addresses: one of its control
// order, or one added beside it that has no settings key, so that no key changes its number
// ("lblUnit", the unit and mode label under the display). The views that keep the controls
// without a window (the console's, the tests') know these names and no others.
bool frmTessaroHasControl(std::string_view name);

}  // namespace tessaro
