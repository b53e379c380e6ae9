// What keeps a form's controls from one run to the next: the form restores them at its start
// and saves them at its end through this, and knows no more of where they are kept. IniWizard
// (logger/FormSettings.h) keeps them in an INI file; a program without settings (tessaro-cli)
// gives the form none.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "logger/FormControls.h"
#include "reader/Interfaces.h"

namespace tessaro {

// A setting of a form kept under a name of its own beside the numbered controls ("Meter=fs9922"
// in the form's section), for state that is no control of the form. A file written before the
// setting existed simply lacks the key; the key is written once the value differs from
// `defaultValue` (or the file has it already), so such a file stays as it was while the value
// is the default.
struct NamedSetting {
    std::string_view key;
    std::string value;
    std::string_view defaultValue;
};

class FormSettingsKeeper {
  public:
    virtual ~FormSettingsKeeper() = default;
    // Restores the state of the form's controls kept from an earlier run.
    virtual void LoadFormSettings(FormView& view, const FormControls& form) = 0;
    // The named setting `key` of the form kept from an earlier run; nothing when none is kept.
    virtual std::optional<std::string> FindNamedSetting(const FormControls& form,
                                                        std::string_view key) = 0;
    // Keeps the state of the form's controls, and its named settings, for the next run.
    virtual void SaveFormSettings(FormView& view, const FormControls& form,
                                  std::span<const NamedSetting> named = {}) = 0;
};

}  // namespace tessaro
