// Start, unload, Exit and About of the main window's engine, with the settings file in a
// temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "logger/FormSettings.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

class FormLifecycle : public TempFolderTest {
  protected:
    std::string Program() const { return PathOf("tessaro"); }
    std::string IniText() const { return ReadFile("tessaro.ini"); }
};

TEST_F(FormLifecycle, UnloadSavesFirstAsksOnlyWhenArmedAndEndsOnce) {
    struct Case {
        int armed;
        int answer;
        std::size_t questions;
    } cases[] = {{0, vbYes, 0}, {1, vbNo, 1}, {1, vbYes, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("armed " + std::to_string(c.armed) + " answer " + std::to_string(c.answer));
        FakeWorld w;
        IniWizard ini(Program(), PathOf("config"));
        w.form.settings = &ini;
        w.form.LoggerArmed = static_cast<std::uint8_t>(c.armed);
        w.view.answers.push_back(c.answer);
        w.view.onMessage = [&](const FakeView::Message&) {
            EXPECT_NE(IniText().find("[frmTessaro]"), std::string::npos)
                << "the settings are saved before the question";
        };

        w.form.mnuExit_Click();
        ASSERT_EQ(w.view.messages.size(), c.questions);
        if (c.questions == 1) {
            EXPECT_EQ(w.view.messages[0].prompt, "Copy data to clipboard?");
            EXPECT_EQ(w.view.messages[0].style, vbYesNo);
        }
        EXPECT_TRUE(w.view.ended);

        // The window's own close after Exit finds the program ending: no second save or question.
        fs::remove(dir / "tessaro.ini");
        int cancel = 0;
        w.form.Form_Unload(cancel);
        EXPECT_EQ(w.view.messages.size(), c.questions);
        EXPECT_FALSE(fs::exists(dir / "tessaro.ini"));
        EXPECT_EQ(cancel, 0);
    }
}

TEST_F(FormLifecycle, NextStartRestoresTheControlsAndLoadsTheCoefficients) {
    {
        FakeWorld w;
        IniWizard ini(Program(), {});
        w.form.settings = &ini;
        w.form.Form_Load();
        w.view.ChangeKeptControls("E8");
        w.form.mnuExit_Click();
    }
    FakeWorld w;
    IniWizard ini(Program(), {});
    w.form.settings = &ini;
    w.form.Form_Load();
    EXPECT_TRUE(w.view.messages.empty());
    EXPECT_EQ(w.view.Value("optComport(0)"), 0);
    EXPECT_EQ(w.view.Value("optComport(1)"), 1);
    EXPECT_EQ(w.view.Text("txtInterval"), "0.5");
    EXPECT_EQ(w.view.Text("txttmax"), "60");
    EXPECT_EQ(w.view.Value("chkCook"), 1);
    EXPECT_EQ(w.view.Text("txtLink"), "E8");
    EXPECT_EQ(w.form.CookA, 2.0f);
    EXPECT_EQ(w.form.CookB, -1.0f);
}

TEST_F(FormLifecycle, FirstStartKeepsTheDesignValuesWithoutAMessage) {
    FakeWorld w;
    IniWizard ini(Program(), {});
    w.form.settings = &ini;
    w.form.Form_Load();
    EXPECT_TRUE(w.view.messages.empty());
    EXPECT_EQ(w.view.Text("txtCookA"), "1");
    EXPECT_EQ(w.view.Text("txtInterval"), "1");
    EXPECT_EQ(w.view.Text("txttmax"), "10000");
    EXPECT_EQ(w.view.Value("optComport(0)"), 1);
    EXPECT_EQ(w.form.CookA, 1.0f);
    EXPECT_EQ(w.form.CookB, 0.0f);
}

// Runs check as a user for whom a file of mode 000 cannot be read: this one, or, when the tests
// run as root (who reads anything), a child process that has given up root. Returns false when
// root cannot be given up.
template <typename Check>
bool AsUserWhoCannotReadMode000(const fs::path& dir, Check check) {
    if (geteuid() != 0) {
        check();
        return true;
    }
    constexpr uid_t kNobody = 65534;
    if (chown(dir.c_str(), kNobody, kNobody) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(77);
        check();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return true;
}

// A settings file that exists but cannot be read: the start keeps the design values, and the
// close says so once, naming the file and why, leaves the file as it is (a write would lose
// every other section and key) and ends the program normally (no exception leaves the handler).
TEST_F(FormLifecycle, AFileThatCannotBeReadIsReportedOnceAndLeftAsItIs) {
    struct Case {
        const char* what;
        const char* reason;
        std::function<void()> make;
        std::function<void()> unchanged;
    } cases[] = {
        {"a folder", "Is a directory",
         [&] {
             fs::create_directory(dir / "tessaro.ini");
             WriteFile("tessaro.ini/inside", "kept");
         },
         [&] {
             EXPECT_TRUE(fs::is_directory(dir / "tessaro.ini"));
             EXPECT_EQ(ReadFile("tessaro.ini/inside"), "kept");
         }},
        {"mode 000", "Permission denied",
         [&] {
             WriteFile("tessaro.ini", "[Other]\nx=1\n[frmTessaro]\nCtrl 13=60\n");
             fs::permissions(dir / "tessaro.ini", fs::perms::none);
         },
         [&] {
             EXPECT_EQ(fs::status(dir / "tessaro.ini").permissions(), fs::perms::none);
             fs::permissions(dir / "tessaro.ini", fs::perms::owner_read);
             EXPECT_EQ(ReadFile("tessaro.ini"), "[Other]\nx=1\n[frmTessaro]\nCtrl 13=60\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "tessaro.ini");
        c.make();
        auto check = [&] {
            FakeWorld w;
            IniWizard ini(Program(), {});
            w.form.settings = &ini;
            EXPECT_NO_THROW(w.form.Form_Load());
            EXPECT_EQ(w.view.Text("txttmax"), "10000");
            EXPECT_TRUE(w.view.messages.empty());
            w.view.SetText("txttmax", "42");
            EXPECT_NO_THROW(w.form.mnuExit_Click());
            EXPECT_TRUE(w.view.ended);
            ASSERT_EQ(w.view.messages.size(), 1u);
            const auto& m = w.view.messages[0];
            EXPECT_EQ(m.style, vbOKOnly);
            EXPECT_EQ(m.title, "");
            EXPECT_NE(m.prompt.find(PathOf("tessaro.ini")), std::string::npos) << m.prompt;
            EXPECT_NE(m.prompt.find(c.reason), std::string::npos) << m.prompt;
            EXPECT_EQ(EntriesIn(dir), 1u) << "a temporary file was left";
        };
        if (std::string(c.what) == "mode 000") {
            if (!AsUserWhoCannotReadMode000(dir, check))
                GTEST_SKIP() << "running as root, which reads a file of mode 000, and root "
                                "cannot be given up here";
        } else {
            check();
        }
        c.unchanged();
    }
}

// A save killed while it wrote leaves its temporary file; the next start removes those, and only
// those: not a save under way (it holds a lock on its file), nor anything else of a like name.
TEST_F(FormLifecycle, TheStartRemovesTemporaryFilesThatKilledSavesLeft) {
    for (bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "the settings file is a link" : "the settings file");
        fs::remove_all(dir);
        fs::create_directories(dir / "real");
        const std::string folder = throughALink ? "real/" : "";
        if (throughALink)
            fs::create_symlink("real/settings.ini", dir / "tessaro.ini");
        const std::string file = folder + (throughALink ? "settings.ini" : "tessaro.ini");
        WriteFile(file, "[frmTessaro]\nCtrl 13=60\n");
        const std::vector<std::string> stale = {file + ".Ab3xY9", file + ".zzzzzz"};
        const std::vector<std::string> kept = {
            file + ".bak",    file + ".Ab3xY",   file + ".Ab3xY9z",
            file + ".Ab-xY9", file + ".running", folder + "other.ini.Ab3xY9",
        };
        for (const auto& name : stale)
            WriteFile(name, "[frmTessaro]\nCtrl 13=");
        for (const auto& name : kept)
            WriteFile(name, "x");
        fs::create_directory(dir / (file + ".Dir123"));
        // A save under way in another program: its file is open and locked.
        WriteFile(file + ".Lck456", "[frm");
        const int running = open(PathOf(file + ".Lck456").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(running, LOCK_EX), 0);

        FakeWorld w;
        IniWizard ini(Program(), {});
        w.form.settings = &ini;
        w.form.Form_Load();
        close(running);

        EXPECT_EQ(w.view.Text("txttmax"), "60");
        for (const auto& name : stale)
            EXPECT_FALSE(fs::exists(dir / name)) << name;
        for (const auto& name : kept)
            EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_TRUE(fs::is_directory(dir / (file + ".Dir123")));
        EXPECT_TRUE(fs::exists(dir / (file + ".Lck456")));
    }
}

TEST_F(FormLifecycle, AboutShowsThreeLinesWithOkOnly) {
    FakeWorld w;
    w.form.mnuAbout_Click();
    ASSERT_EQ(w.view.messages.size(), 1u);
    const auto& m = w.view.messages[0];
    EXPECT_EQ(m.style, vbOKOnly);
    EXPECT_EQ(m.title, "");
    auto first = m.prompt.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    auto second = m.prompt.find("\r\n", first + 2);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(m.prompt.find("\r\n", second + 2), std::string::npos);
    EXPECT_NE(m.prompt.find("libkordel.so", second), std::string::npos);
    EXPECT_FALSE(w.view.ended);
}

}  // namespace
}  // namespace tessaro::testing
