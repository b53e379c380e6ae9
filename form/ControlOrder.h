// The main window's controls in their control order, which numbers the keys of its settings.
#pragma once

#include "logger/FormControls.h"

namespace tessaro {

// frmTessaro: 28 controls, then its twelve menu items (numbers 1 to 40). Settings files
// written by earlier runs rely on these numbers.
FormControls frmTessaroControls();

}  // namespace tessaro
