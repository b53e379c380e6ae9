// The Qt form view's names: every control the form knows is a widget of the main window, and a
// name the window lacks ends the program loudly, whatever the build.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "form/ControlOrder.h"
#include "gui/MainWindow.h"
#include "gui/QtEventPump.h"
#include "gui/QtFormView.h"

namespace tessaro {
namespace {

struct View {
    int argc = 1;
    char name[16] = "QtFormViewTest";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    frmTessaro window;
    QtEventPump pump;
    QtFormView view{window, pump};
};

TEST(QtFormView, EveryControlOfTheControlOrderIsAWidgetOfTheWindow) {
    View v;
    for (const FormControl& control : frmTessaroControls().controls) {
        SCOPED_TRACE(std::string(control.name));
        v.view.Text(control.name);
        v.view.Value(control.name);
    }
}

TEST(QtFormView, ANameTheWindowLacksEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: no Qt threads
    View v;
    EXPECT_DEATH(v.view.Text("txtCookC"), "no control named \"txtCookC\"");
    EXPECT_DEATH(v.view.SetText("lblvalue", "1"), "no control named \"lblvalue\"");
    EXPECT_DEATH(v.view.Value("optComport(2)"), "no control named \"optComport\\(2\\)\"");
    EXPECT_DEATH(v.view.SetValue("chkCooked", 1), "no control named \"chkCooked\"");
    EXPECT_DEATH(v.view.SetForeColor("lblConnect", {}), "no control named \"lblConnect\"");
}

}  // namespace
}  // namespace tessaro
