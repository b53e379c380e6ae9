// The profile rules the settings rely on, as tables of files and reads or writes.
#include "logger/ProfileStore.h"

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

using ProfileStoreTest = TempFolderTest;

TEST_F(ProfileStoreTest, ReadsFollowTheProfileRules) {
    const std::string longValue(300, 'x');
    struct Row {
        const char* file;
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } rows[] = {
        {"[frmTessaro]\nCtrl 9=-1\n", "frmTessaro", "Ctrl 9", "-1"},
        {"[FRMTESSARO]\nCTRL 9=-1\n", "frmTessaro", "Ctrl 9", "-1"},  // letter case
        {"  [ frmTessaro ]  \n  Ctrl 9  =  -1  \n", "frmTessaro", "Ctrl 9", "-1"},
        {"[frmTessaro]\r\nCtrl 9=-1\r\n", "frmTessaro", "Ctrl 9", "-1"},    // CR LF
        {"[frmTessaro]\nCtrl 9=\" 2 \"\n", "frmTessaro", "Ctrl 9", " 2 "},  // one pair of quotes
        {"[frmTessaro]\nCtrl 9='2'\n", "frmTessaro", "Ctrl 9", "2"},
        {"[frmTessaro]\nCtrl 9=\"\"x\"\"\n", "frmTessaro", "Ctrl 9", "\"x\""},
        {"[frmTessaro]\nCtrl 9=\"2\n", "frmTessaro", "Ctrl 9", "\"2"},  // not a pair
        {"[frmTessaro]\nCtrl 9=\n", "frmTessaro", "Ctrl 9", ""},        // present, empty
        {"[frmTessaro]\nCtrl 9=a=b\n", "frmTessaro", "Ctrl 9", "a=b"},
        {"[frmTessaro]\nCtrl 9=1\nCtrl 9=2\n", "frmTessaro", "Ctrl 9", "1"},  // first key
        {"[frmTessaro]\nCtrl 9=1\n[frmTessaro]\nCtrl 9=2\n", "frmTessaro", "Ctrl 9", "1"},
        {"[Other]\nCtrl 9=1\n[frmTessaro]\nCtrl 10=2\n", "frmTessaro", "Ctrl 9", std::nullopt},
        {"Ctrl 9=1\n[frmTessaro]\n", "frmTessaro", "Ctrl 9", std::nullopt},  // before any section
        {"[frmTessaro]\nCtrl 90=1\nCtrl 9 x=2\n", "frmTessaro", "Ctrl 9", std::nullopt},
        {"[frmTessaro]\nCtrl 9\n", "frmTessaro", "Ctrl 9", std::nullopt},  // no "="
        {"", "frmTessaro", "Ctrl 9", std::nullopt},
        {"[frmTessaro]", "frmTessaro", "Ctrl 9", std::nullopt},
        {"[frmTessaro]\nCtrl 9=1", "frmTessaro", "Ctrl 9", "1"},  // no final line break
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        WriteFile("t.ini", row.file);
        EXPECT_EQ(ProfileStore::Find(PathOf("t.ini"), row.section, row.key), row.expected);
        EXPECT_EQ(ProfileStore::Read(PathOf("t.ini"), row.section, row.key),
                  row.expected.value_or(""));
    }
    EXPECT_EQ(ProfileStore::Find(PathOf("missing.ini"), "frmTessaro", "Ctrl 9"), std::nullopt);

    WriteFile("t.ini", "[s]\nk=" + longValue + "\n");
    EXPECT_EQ(ProfileStore::Read(PathOf("t.ini"), "s", "k", 255), std::string(254, 'x'));
}

TEST_F(ProfileStoreTest, WritesCreateWhatIsMissingAndKeepEverythingElse) {
    struct Row {
        std::optional<std::string> before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } rows[] = {
        {std::nullopt, "frmTessaro", "Ctrl 9", "-1", "[frmTessaro]\nCtrl 9=-1\n"},
        {"", "frmTessaro", "Ctrl 9", "-1", "[frmTessaro]\nCtrl 9=-1\n"},
        {"; notes\n[Other]\nx=1", "frmTessaro", "Ctrl 9", "-1",
         "; notes\n[Other]\nx=1\n[frmTessaro]\nCtrl 9=-1\n"},
        {"[frmTessaro]\nCtrl 9=5\n; kept\nCtrl 10=2\n", "FRMTESSARO", "ctrl 9", "-1",
         "[frmTessaro]\nctrl 9=-1\n; kept\nCtrl 10=2\n"},
        {"[frmTessaro]\nCtrl 10=2\n\n[Other]\nx=1\n", "frmTessaro", "Ctrl 9", "-1",
         "[frmTessaro]\nCtrl 10=2\nCtrl 9=-1\n\n[Other]\nx=1\n"},
        {"[frmTessaro]\r\nCtrl 10=2\r\n", "frmTessaro", "Ctrl 9", "-1",
         "[frmTessaro]\r\nCtrl 10=2\r\nCtrl 9=-1\r\n"},
        {"[frmTessaro]\r\nCtrl 9=2", "frmTessaro", "Ctrl 9", "3", "[frmTessaro]\r\nCtrl 9=3"},
        {"[frmTessaro]\nCtrl 9=2\n", "frmTessaro", "Ctrl 9", "a\r\nb",
         "[frmTessaro]\nCtrl 9=a  b\n"},
        {"[frmTessaro]\nCtrl 9=2\n", "frmTessaro", "Ctrl 9", "", "[frmTessaro]\nCtrl 9=\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.before.value_or("(no file)") + " <- " + row.key + "=" + row.value);
        std::filesystem::remove(dir / "t.ini");
        if (row.before)
            WriteFile("t.ini", *row.before);
        EXPECT_TRUE(ProfileStore::Write(PathOf("t.ini"), row.section, row.key, row.value));
        EXPECT_EQ(ReadFile("t.ini"), row.after);
    }
    // Nothing but the file itself is left in the folder (the temporary file was renamed).
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfileStoreTest, AWriteThatCannotBeMadeFailsAndLeavesNoFile) {
    EXPECT_FALSE(ProfileStore::Write(PathOf("no/such/folder/t.ini"), "s", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // A file that cannot be read is not replaced by one that holds only the new key.
    std::filesystem::create_directory(dir / "t.ini");
    const ProfileFile folder = ProfileFile::Load(PathOf("t.ini"));
    EXPECT_FALSE(folder.Readable());
    EXPECT_EQ(folder.Error(), "Is a directory");
    EXPECT_FALSE(ProfileStore::Write(PathOf("t.ini"), "s", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "t.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "t.ini"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace tessaro::testing
