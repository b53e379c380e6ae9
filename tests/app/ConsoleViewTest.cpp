// The console's stand-in for the window holds the main window's controls and no others: a name
// the window lacks ends the program naming it, as the window's own view does.
#include <gtest/gtest.h>

#include "app/ConsoleView.h"
#include "form/ControlOrder.h"

namespace tessaro {
namespace {

TEST(ConsoleView, HoldsTheControlsOfTheControlOrderAndEndsOnAnyOtherName) {
    ConsoleView view;
    for (const FormControl& control : frmTessaroControls().controls) {
        view.SetText(control.name, "x");
        EXPECT_EQ(view.Text(control.name), "x");
    }
    EXPECT_DEATH(view.Text("txtCookC"), "no control named \"txtCookC\"");
    EXPECT_DEATH(view.SetText("lblvalue", "1"), "no control named \"lblvalue\"");
    EXPECT_DEATH(view.Value("optComport(2)"), "no control named \"optComport\\(2\\)\"");
    EXPECT_DEATH(view.SetValue("chkCooked", 1), "no control named \"chkCooked\"");
    EXPECT_DEATH(view.SetForeColor("lblConnect", {}), "no control named \"lblConnect\"");
}

}  // namespace
}  // namespace tessaro
