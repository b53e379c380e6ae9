// The controls of a form in its control order, each with its kind: what the settings module
// walks to number the controls and to pick those whose state it keeps.
#pragma once

#include <span>
#include <string_view>

namespace tessaro {

enum class ControlKind { Frame, Label, TextBox, CheckBox, OptionButton, Button, MenuItem };

struct FormControl {
    std::string_view name;  // as the view names it: "txtCookA", "optComport(1)"
    ControlKind kind;
};

struct FormControls {
    std::string_view formName;
    std::span<const FormControl> controls;

    bool Has(std::string_view name) const {
        for (const FormControl& control : controls) {
            if (control.name == name)
                return true;
        }
        return false;
    }
};

}  // namespace tessaro
