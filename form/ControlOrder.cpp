#include "form/ControlOrder.h"

#include <array>

namespace tessaro {

namespace {

using K = ControlKind;
constexpr std::array<FormControl, 40> kMainWindow{{
    {"Frame4", K::Frame},
    {"lbldy", K::Label},
    {"lbly", K::Label},
    {"lbli", K::Label},
    {"lblt", K::Label},
    {"lblMin", K::Label},
    {"lblMax", K::Label},
    {"Frame3", K::Frame},
    {"txtCookB", K::TextBox},     // 9
    {"txtCookA", K::TextBox},     // 10
    {"chkCook", K::CheckBox},     // 11
    {"txtInterval", K::TextBox},  // 12
    {"txttmax", K::TextBox},      // 13
    {"cmdStart", K::Button},
    {"cmdStop", K::Button},
    {"Label4", K::Label},
    {"Label3", K::Label},
    {"Label1", K::Label},
    {"Label2", K::Label},
    {"Frame2", K::Frame},
    {"txtLink", K::TextBox},  // 21
    {"cmdConnect", K::Button},
    {"cmdDisconnect", K::Button},
    {"optComport(0)", K::OptionButton},  // 24
    {"optComport(1)", K::OptionButton},  // 25
    {"lblConnection", K::Label},
    {"Frame1", K::Frame},
    {"lblValue", K::Label},
    {"mnuFile", K::MenuItem},
    {"mnuExit", K::MenuItem},
    {"mnuCopy", K::MenuItem},
    {"mnuCopyActualvalue", K::MenuItem},
    {"mnuCopyLoggedData", K::MenuItem},
    {"mnuCopyAddActual", K::MenuItem},
    {"mnuSpecial", K::MenuItem},
    {"mnuViewClipboard", K::MenuItem},
    {"mnuCreateEXCELdiagram", K::MenuItem},
    {"mnuOptions", K::MenuItem},
    {"mnuDecSeparatorIsComma", K::MenuItem},
    {"mnuAbout", K::MenuItem},
}};

// Controls outside the control order: no settings key.
constexpr std::string_view kBesideTheOrder[] = {"lblUnit"};

}  // namespace

FormControls frmTessaroControls() {
    return {"frmTessaro", kMainWindow};
}

bool frmTessaroHasControl(std::string_view name) {
    for (std::string_view beside : kBesideTheOrder) {
        if (beside == name)
            return true;
    }
    return frmTessaroControls().Has(name);
}

}  // namespace tessaro
