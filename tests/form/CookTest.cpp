// The linear correction: CheckCooked reads the controls, Cook rewrites a reading.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using testing::FakeWorld;

TEST(Cook, CorrectsReadings) {
    struct Row {
        int check;
        const char* a;
        const char* b;
        const char* reading;
        const char* result;
    };
    const Row rows[] = {
        {0, "5", "7", "0.056 ", " .056"},  // off: the identity, whatever the boxes hold
        {0, "1", "0", "-1.234 ", "-1.234"},
        {0, "1", "0", "", " 0"},
        {2, "5", "7", "2", " 2"},                   // greyed counts as off
        {1, "1.1", "0", "2", " 2.20000004768372"},  // a is single precision
        {1, "1000", "0", " .001234", " 1.234"},
        {1, "2", "-1", "", "-1"},
        {1, "", "3", "1.5 ", " 3"},  // an empty a is 0
        {1, "0,5", "0", "4", " 0"},  // a comma is no decimal separator
        {1, "1", "0", " 1.234E-09", " 1.234E-09"},
        {1, "-1", "0.5", "0.000 ", " .5"},
        // A coefficient beyond the single range is an infinity: no finite value, never the
        // wrong number the largest single would give.
        {1, "1E308", "1E308", "1.234", " Inf"},
        {1, "1E999", "0", "-1", "-Inf"},
        {1, "-1E999", "1E999", "0", " NaN"},
        {1, "3.4028235E+38", "0", "1", " 3.40282346638529E+38"},  // rounds to the largest single
        {1, "1E-999", "0", "5", " 0"},
    };
    for (const auto& r : rows) {
        FakeWorld w;
        w.view.values["chkCook"] = r.check;
        w.view.texts["txtCookA"] = r.a;
        w.view.texts["txtCookB"] = r.b;
        w.form.CheckCooked();
        std::string text = r.reading;
        w.form.Cook(text);
        EXPECT_EQ(text, r.result) << "check " << r.check << ", a \"" << r.a << "\", b \"" << r.b
                                  << "\", reading \"" << r.reading << "\"";
    }
}

TEST(Cook, CoefficientsFollowTheControls) {
    FakeWorld w;
    w.form.CookA = 9;
    w.form.CheckCooked();  // off
    EXPECT_EQ(w.form.CookA, 1.0f);
    EXPECT_EQ(w.form.CookB, 0.0f);

    w.view.SetValue("chkCook", 1);  // Click handler
    w.view.SetText("txtCookA", "1.");
    EXPECT_EQ(w.form.CookA, 1.0f);
    w.view.SetText("txtCookA", "1.5");  // Change handler, every keystroke
    w.view.SetText("txtCookB", "-2");
    EXPECT_EQ(w.form.CookA, 1.5f);
    EXPECT_EQ(w.form.CookB, -2.0f);

    w.view.SetValue("chkCook", 0);  // off keeps the typed texts
    EXPECT_EQ(w.form.CookA, 1.0f);
    EXPECT_EQ(w.view.Text("txtCookA"), "1.5");
    w.view.SetValue("chkCook", 1);
    EXPECT_EQ(w.form.CookA, 1.5f);

    w.view.SetText("txtCookA", "3.4028235E+38");  // rounds to FLT_MAX
    EXPECT_EQ(w.form.CookA, FLT_MAX);
    w.view.SetText("txtCookA", "3.4028236E+38");  // rounds beyond it
    EXPECT_TRUE(std::isinf(w.form.CookA));
}

}  // namespace
}  // namespace tessaro
