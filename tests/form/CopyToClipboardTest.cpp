#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using testing::FakeWorld;

TEST(CopyToClipboard, ModesAndDecimalComma) {
    struct Row {
        int mode;
        int comma;
        std::string display, logged, before, want;
    };
    const std::string line = " .25\t 1.5\r\n";
    const Row rows[] = {
        {0, 0, "1.234", line, "old", "1.234"},
        {0, 1, "1.234", line, "old", "1,234"},
        {0, 0, "0", "", "", "0"},  // right after start, before any connection
        {1, 0, "1.234", line, "old", line},
        {1, 1, "1.234", line, "old", " ,25\t 1,5\r\n"},
        {1, 1, "1.234", "", "old", ""},  // no series yet
        {2, 0, "1.234", line, "1.2", "1.2\r\n1.234"},
        // the comma acts on the new value only, not on what was on the clipboard
        {2, 1, "1.234", line, "1.2", "1.2\r\n1,234"},
        {2, 0, "-5.6", line, "", "\r\n-5.6"},     // an empty clipboard
        {7, 1, "1.234", line, "1.2", "1.2\r\n"},  // any other mode appends the empty text
    };
    for (const auto& row : rows) {
        FakeWorld w;
        w.view.texts["lblValue"] = row.display;
        w.view.values["mnuDecSeparatorIsComma"] = row.comma;
        w.form.LoggedData = row.logged;
        w.clipboard.text = row.before;
        w.form.CopyToClipboard(row.mode);
        EXPECT_EQ(w.clipboard.text, row.want) << "mode " << row.mode << " comma " << row.comma;
        EXPECT_EQ(w.form.LoggedData, row.logged) << "LoggedData keeps its points";
        EXPECT_EQ(w.view.texts["lblValue"], row.display) << "the display keeps its points";
    }
}

TEST(CopyToClipboard, MenuCommandsCollectSpotReadings) {
    FakeWorld w;
    w.view.texts["lblValue"] = "1.234";
    w.form.mnuCopyActualvalue_Click();  // F2
    w.view.texts["lblValue"] = "1.235";
    w.form.mnuDecSeparatorIsComma_Click();
    EXPECT_EQ(w.view.values["mnuDecSeparatorIsComma"], 1);
    w.form.mnuCopyAddActual_Click();  // F4 with the comma on
    w.form.mnuDecSeparatorIsComma_Click();
    EXPECT_EQ(w.view.values["mnuDecSeparatorIsComma"], 0);
    w.view.texts["lblValue"] = "-1.236";
    w.form.mnuCopyAddActual_Click();  // F4 with the comma off again
    EXPECT_EQ(w.clipboard.text, "1.234\r\n1,235\r\n-1.236");

    w.form.LoggedData = " .25\t 1.5\r\n";
    w.form.mnuCopyLoggedData_Click();  // F3
    EXPECT_EQ(w.clipboard.text, " .25\t 1.5\r\n");
}

TEST(CopyToClipboard, ViewClipboardShowsTheCurrentText) {
    FakeWorld w;
    w.form.mnuViewClipboard_Click();
    w.clipboard.text = "1.2\r\n3.4";
    w.form.mnuViewClipboard_Click();
    ASSERT_EQ(w.view.viewerTexts.size(), 2u);
    EXPECT_EQ(w.view.viewerTexts[0], "");
    EXPECT_EQ(w.view.viewerTexts[1], "1.2\r\n3.4");
    EXPECT_EQ(w.clipboard.text, "1.2\r\n3.4") << "the viewer does not write back";
}

}  // namespace
}  // namespace tessaro
