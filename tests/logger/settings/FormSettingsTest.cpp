// The main window's settings: file name and place, the keys written, and what hand-edited files
// restore.
#include "form/ControlOrder.h"
#include "logger/FormSettings.h"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

using IniWizardTest = TempFolderTest;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TESSARO_FIXTURES_DIR) + "/settings/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

// What happens in a folder, as the kernel reports it: files created, and files that another
// file was renamed onto (an atomic replace).
class FolderWatch {
  public:
    explicit FolderWatch(const std::filesystem::path& dir)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~FolderWatch() { close(fd_); }

    int created = 0;
    std::map<std::string, int> renamedOnto;

    void Collect() {
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->mask & IN_CREATE)
                    ++created;
                if ((e->mask & IN_MOVED_TO) && e->len > 0)
                    ++renamedOnto[e->name];
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

  private:
    int fd_;
};

std::size_t EntriesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

TEST(IniWizardNames, FileLiesBesideTheProgramNamedAfterIt) {
    EXPECT_EQ(IniWizard("/tessaro", {}).AppFilePath("tessaro.ini"), "/tessaro.ini");
    EXPECT_EQ(IniWizard("/opt/tools/tessaro", {}).AppFilePath("tessaro.ini"),
              "/opt/tools/tessaro.ini");
    IniWizard wizard("/tmp/tessaro.bin", {});
    wizard.InitIniDefaults();
    EXPECT_EQ(wizard.IniFileName, "/tmp/tessaro.ini");
    EXPECT_EQ(wizard.IniSection, "General");
}

TEST_F(IniWizardTest, AProgramFolderThatCannotBeWrittenUsesTheConfigFolder) {
    const std::string config = PathOf("config");
    IniWizard wizard("/nonexistent-folder/bin/tessaro", config);
    wizard.WriteIniValue("k", "v");
    EXPECT_EQ(wizard.IniFileName, config + "/tessaro/tessaro.ini");
    EXPECT_EQ(ReadFile("config/tessaro/tessaro.ini"), "[General]\nk=v\n");
    EXPECT_EQ(wizard.ReadIniValue("K"), "v");
}

class MainWindowSettings : public TempFolderTest {
  protected:
    FakeWorld w;
    IniWizard wizard{"", {}};
    void SetUp() override {
        TempFolderTest::SetUp();
        wizard = IniWizard(PathOf("tessaro"), {});
    }
    void Load() { wizard.LoadFormSettings(w.view, frmTessaroControls()); }
    std::size_t Corrupt() const {
        std::size_t n = 0;
        for (const auto& m : w.view.messages) {
            EXPECT_EQ(m.prompt, "INI file is corrupt!");
            EXPECT_EQ(m.style, vbOKOnly);
            EXPECT_EQ(m.title, "");
            ++n;
        }
        return n;
    }
};

TEST_F(MainWindowSettings, SaveWritesExactlyThePartsKeys) {
    w.view.ChangeKeptControls("FFFF");
    wizard.SaveFormSettings(w.view, frmTessaroControls());
    EXPECT_EQ(ReadFile("tessaro.ini"),
              "[frmTessaro]\n"
              "Ctrl 9=-1\n"
              "Ctrl 10=2\n"
              "Ctrl 11=1\n"
              "Ctrl 12=0.5\n"
              "Ctrl 13=60\n"
              "Ctrl 21=FFFF\n"
              "Ctrl 24=False\n"
              "Ctrl 25=True\n");

    // Saving again changes values in place and keeps another program's section.
    WriteFile("tessaro.ini", "[Other]\nCtrl 9=x\n\n" + ReadFile("tessaro.ini"));
    w.view.SetValue("chkCook", 2);
    wizard.SaveFormSettings(w.view, frmTessaroControls());
    const std::string after = ReadFile("tessaro.ini");
    EXPECT_EQ(
        after.rfind("[Other]\nCtrl 9=x\n\n[frmTessaro]\nCtrl 9=-1\nCtrl 10=2\nCtrl 11=2\n", 0), 0u)
        << after;
}

// One close of the window: the file is replaced once, by one temporary file renamed onto it, and
// a hand-edited file keeps its comments, other sections and unknown keys byte for byte.
// A file that cannot be written on close (the disk full: here a file size limit below the
// file's size; a folder that takes no new file) says so once, naming the file and the reason,
// and the file stays as it was, with nothing left beside it.
TEST_F(MainWindowSettings, ASaveThatCannotBeWrittenSaysSoOnceAndLeavesTheFileAsItWas) {
    const std::string before = "[frmTessaro]\nCtrl 13=60\n";
    struct Case {
        const char* what;
        std::function<void()> block, unblock;
        const char* reason;
    };
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    std::vector<Case> cases = {
        {"a full disk",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = limit;
             small.rlim_cur = 8;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "File too large"},
    };
    if (geteuid() != 0) {  // the superuser writes into any folder
        cases.push_back(
            {"a folder that takes no new file",
             [&] { std::filesystem::permissions(PathOf(""), std::filesystem::perms(0555)); },
             [&] { std::filesystem::permissions(PathOf(""), std::filesystem::perms(0755)); },
             "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("tessaro.ini", before);
        w.view.messages.clear();
        w.view.SetText("txttmax", "3600");
        c.block();
        wizard.SaveFormSettings(w.view, frmTessaroControls());
        c.unblock();
        ASSERT_EQ(w.view.messages.size(), 1u);
        EXPECT_EQ(w.view.messages[0].prompt,
                  "Could not save INI file " + PathOf("tessaro.ini") + ": " + c.reason +
                      "!\r\nThe settings are not saved; the file is left as it was.");
        EXPECT_EQ(w.view.messages[0].style, vbOKOnly);
        EXPECT_EQ(ReadFile("tessaro.ini"), before);
        EXPECT_EQ(EntriesIn(PathOf("")), 1u);
    }
}

TEST_F(MainWindowSettings, OneCloseReplacesAHandEditedFileOnceKeepingAllElse) {
    WriteFile("tessaro.ini", Fixture("hand-edited.ini"));
    w.view.ChangeKeptControls("FF E8");
    w.form.settings = &wizard;

    FolderWatch watch(dir);
    w.form.mnuExit_Click();
    watch.Collect();

    EXPECT_TRUE(w.view.ended);
    EXPECT_EQ(ReadFile("tessaro.ini"), Fixture("hand-edited-saved.ini"));
    EXPECT_EQ(watch.renamedOnto, (std::map<std::string, int>{{"tessaro.ini", 1}}));
    EXPECT_EQ(watch.created, 1);    // the one temporary file
    EXPECT_EQ(EntriesIn(dir), 1u);  // and it is gone: renamed onto the file
}

// A settings file that is a symbolic link (a chain of them, or one whose file does not exist yet):
// the file it leads to is written, beside it the temporary file, and the link stays a link.
TEST_F(MainWindowSettings, ASymbolicLinkKeepsLeadingToTheFileThatIsWritten) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
        const char* file;                                        // where the settings land
        bool exists;
    } cases[] = {
        {"into another folder", {{"tessaro.ini", "real/settings.ini"}}, "real/settings.ini", true},
        {"a chain",
         {{"tessaro.ini", "link2"}, {"link2", PathOf("real/settings.ini")}},
         "real/settings.ini",
         true},
        {"to no file yet", {{"tessaro.ini", "real/new.ini"}}, "real/new.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir / "real");
        if (c.exists)
            WriteFile(c.file, "; mine\n[frmTessaro]\nCtrl 13=5\n");
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target, dir / name);
        w.view.SetText("txttmax", "60");
        wizard.SaveFormSettings(w.view, frmTessaroControls());

        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
            EXPECT_EQ(fs::read_symlink(dir / name), target) << name;
        }
        const std::string saved = ReadFile(c.file);
        EXPECT_EQ(saved.rfind(c.exists ? "; mine\n[frmTessaro]\n" : "[frmTessaro]\n", 0), 0u)
            << saved;
        EXPECT_NE(saved.find("Ctrl 13=60\n"), std::string::npos) << saved;
        EXPECT_EQ(EntriesIn(dir / "real"), 1u) << "a temporary file was left";
        EXPECT_EQ(EntriesIn(dir), 1u + c.links.size());
    }
}

TEST_F(MainWindowSettings, NoFileNoSectionOrMissingKeysKeepTheDesignValuesSilently) {
    for (const char* file : {"", "[Other]\nCtrl 9=7\n", "[frmTessaro]\nCtrl 12=0.25\n"}) {
        SCOPED_TRACE(file);
        if (*file != '\0')
            WriteFile("tessaro.ini", file);
        Load();
        EXPECT_EQ(Corrupt(), 0u);
        EXPECT_EQ(w.view.Text("txtCookB"), "0");
        EXPECT_EQ(w.view.Text("txtCookA"), "1");
        EXPECT_EQ(w.view.Text("txttmax"), "10000");
        EXPECT_EQ(w.view.Value("optComport(0)"), 1);
        EXPECT_EQ(w.view.Value("chkCook"), 0);
    }
    EXPECT_EQ(w.view.Text("txtInterval"), "0.25");
}

TEST_F(MainWindowSettings, AnInvalidValueStopsTheRestoreThere) {
    WriteFile("tessaro.ini",
              "[frmTessaro]\nCtrl 9=-1\nCtrl 10=2\nCtrl 11=5\nCtrl 12=0.5\nCtrl 25=True\n");
    Load();
    EXPECT_EQ(Corrupt(), 1u);
    EXPECT_EQ(w.view.Text("txtCookB"), "-1");
    EXPECT_EQ(w.view.Text("txtCookA"), "2");
    EXPECT_EQ(w.view.Value("chkCook"), 0);
    EXPECT_EQ(w.view.Text("txtInterval"), "1");
    EXPECT_EQ(w.view.Value("optComport(1)"), 0);
}

TEST_F(MainWindowSettings, CheckBoxStatesAndTruthValuesAsTheyAreRead) {
    struct Row {
        const char* chk;   // Ctrl 11
        const char* com1;  // Ctrl 24
        int chkState;      // -1: corrupt at Ctrl 11
        int com1Value;     // -1: corrupt at Ctrl 24
    } rows[] = {
        {"1", "True", 1, 1},    {"2", "false", 2, 0},  {"0", "TRUE", 0, 1},
        {"", "1", 0, 1},        {"1.2", "0", 1, 0},    {" 2 ", "-1", 2, 1},
        {"\"1\"", "2.5", 1, 1}, {"1abc", "1E3", 1, 1}, {"3", "True", -1, -1},
        {"-1", "True", -1, -1}, {"1", "", 1, -1},      {"1", "yes", 1, -1},
        {"1", "1abc", 1, -1},   {"1", ".", 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("Ctrl 11=") + row.chk + ", Ctrl 24=" + row.com1);
        FakeWorld fresh;
        WriteFile("tessaro.ini", std::string("[frmTessaro]\nCtrl 11=") + row.chk +
                                     "\nCtrl 24=" + row.com1 + "\nCtrl 25=True\n");
        wizard.LoadFormSettings(fresh.view, frmTessaroControls());
        const bool corrupt = row.chkState < 0 || row.com1Value < 0;
        EXPECT_EQ(fresh.view.messages.size(), corrupt ? 1u : 0u);
        EXPECT_EQ(fresh.view.Value("chkCook"), row.chkState < 0 ? 0 : row.chkState);
        if (row.chkState >= 0 && row.com1Value >= 0) {
            // Ctrl 25=True comes last and selects COM2 in any case.
            EXPECT_EQ(fresh.view.Value("optComport(1)"), 1);
        } else {
            EXPECT_EQ(fresh.view.Value("optComport(0)"), 1);
            EXPECT_EQ(fresh.view.Value("optComport(1)"), 0);
        }
    }
}

TEST_F(MainWindowSettings, HandEditedFilesFollowTheProfileRules) {
    WriteFile("tessaro.ini",
              "; written by hand\r\n"
              "[FrmTessaro]\r\n"
              "  ctrl 13 =  \" 60 \"  \r\n"
              "CTRL 21=" +
                  std::string(300, 'A') +
                  "\r\n"
                  "Ctrl 41=ignored\r\n"
                  "Ctrl 24 = 1\r\n");
    Load();
    EXPECT_EQ(Corrupt(), 0u);
    EXPECT_EQ(w.view.Text("txttmax"), " 60 ");
    EXPECT_EQ(w.view.Text("txtLink"), std::string(254, 'A'));
    EXPECT_EQ(w.view.Value("optComport(0)"), 1);
}

}  // namespace
}  // namespace tessaro::testing
