// What keeps a form's controls from one run to the next: the form restores them at its start
// and saves them at its end through this, and knows no more of where they are kept. IniWizard
// (logger/FormSettings.h) keeps them in an INI file; a program without settings (tessaro-cli)
// gives the form none.
#pragma once

#include "logger/FormControls.h"
#include "reader/Interfaces.h"

namespace tessaro {

class FormSettingsKeeper {
  public:
    virtual ~FormSettingsKeeper() = default;
    // Restores the state of the form's controls kept from an earlier run.
    virtual void LoadFormSettings(FormView& view, const FormControls& form) = 0;
    // Keeps the state of the form's controls for the next run.
    virtual void SaveFormSettings(FormView& view, const FormControls& form) = 0;
};

}  // namespace tessaro
