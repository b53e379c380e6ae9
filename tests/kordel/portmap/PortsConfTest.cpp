// ports.conf written back: other lines kept, one line per assigned port, the write atomic and
// through a symbolic link to its target.
#include "kordel/portmap/PortsConf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kordel::portmap {
namespace {

namespace fs = std::filesystem;

class PortsConfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kordel-portsconf-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void Write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(PortsConfTest, WritesAssignmentsAndKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        std::string before;
        std::map<std::string, std::string> assignments;
        std::string after;
    };
    const Case cases[] = {
        {"replaces the first line of a port in place, drops its later lines",
         "# meter cable\nCOM1 = /dev/ttyUSB0\n\nCOM2=/dev/ttyACM0\ncom1=/dev/old\nFOO=bar\n",
         {{"COM1", "/dev/ttyUSB1"}},
         "# meter cable\nCOM1=/dev/ttyUSB1\n\nCOM2=/dev/ttyACM0\nFOO=bar\n"},
        {"appends a port that had no line, names in either case",
         "# only a comment",
         {{"com2", "/dev/serial/by-id/usb-X"}, {"COM1", "/dev/ttyS4"}},
         "# only a comment\nCOM1=/dev/ttyS4\nCOM2=/dev/serial/by-id/usb-X\n"},
        {"an empty path removes the port's lines",
         "COM1=/dev/a\n#COM1=/dev/b\nCOM2=/dev/c\nCOM1=/dev/d\n",
         {{"COM1", ""}},
         "#COM1=/dev/b\nCOM2=/dev/c\n"},
        {"an empty file", "", {{"COM2", "/dev/ttyUSB0"}}, "COM2=/dev/ttyUSB0\n"},
    };
    const fs::path file = dir_ / "ports.conf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(file, c.before);
        EXPECT_EQ(WritePortsConf(file, c.assignments), "");
        EXPECT_EQ(Read(file), c.after);
    }
    // What was written reads back as assigned.
    Write(file, cases[0].before);
    ASSERT_EQ(WritePortsConf(file, {{"COM2", "/dev/x"}, {"COM3", "/dev/y"}}), "");
    EXPECT_EQ(ReadPortsConf(file),
              (std::vector<PortsConfEntry>{
                  {"COM1", "/dev/ttyUSB0", 2}, {"COM2", "/dev/x", 4}, {"COM3", "/dev/y", 7}}));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PortsConfTest, WritesThroughASymlinkToItsTargetAndKeepsItsMode) {
    fs::create_directories(dir_ / "dotfiles");
    const fs::path target = dir_ / "dotfiles" / "ports.conf";
    Write(target, "# kept\nCOM1=/dev/ttyUSB0\n");
    ::chmod(target.c_str(), 0600);
    fs::create_directories(dir_ / "kordel");
    const fs::path link = dir_ / "kordel" / "ports.conf";
    fs::create_symlink("../dotfiles/ports.conf", link);

    ASSERT_EQ(WritePortsConf(link, {{"COM1", "/dev/ttyACM0"}}), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(Read(target), "# kept\nCOM1=/dev/ttyACM0\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PortsConfTest, CreatesTheFolderOfANewFile) {
    const fs::path file = dir_ / "config" / "kordel" / "ports.conf";
    ASSERT_EQ(WritePortsConf(file, {{"COM1", "/dev/ttyUSB0"}}), "");
    EXPECT_EQ(Read(file), "COM1=/dev/ttyUSB0\n");
}

TEST_F(PortsConfTest, RefusesWhatWouldNotReadBackAndChangesNothing) {
    const fs::path file = dir_ / "ports.conf";
    Write(file, "COM1=/dev/ttyUSB0\n");
    const std::map<std::string, std::string> refused[] = {
        {{"COM10", "/dev/ttyUSB1"}},
        {{"LPT1", "/dev/lp0"}},
        {{"COM1", "/dev/x\nCOM2=/dev/y"}},
        {{"COM1", " /dev/ttyUSB1"}},
    };
    for (const auto& assignments : refused) {
        SCOPED_TRACE(assignments.begin()->first + "=" + assignments.begin()->second);
        EXPECT_NE(WritePortsConf(file, assignments), "");
        EXPECT_EQ(Read(file), "COM1=/dev/ttyUSB0\n");
    }
    if (::geteuid() != 0) {  // root writes into a read-only folder anyway
        ::chmod(dir_.c_str(), 0500);
        EXPECT_NE(WritePortsConf(file, {{"COM1", "/dev/ttyUSB1"}}), "");
        ::chmod(dir_.c_str(), 0700);
        EXPECT_EQ(Read(file), "COM1=/dev/ttyUSB0\n");
    }
}

// What cannot be read is named once, with the file and the line; the lines that can be read
// still count. A file that is no regular file is not read at all, so a FIFO blocks nothing.
TEST_F(PortsConfTest, WhatCannotBeReadIsNamedOnce) {
    const fs::path file = dir_ / "ports.conf";
    const std::string f = file.string();
    struct Row {
        const char* name;
        std::string text;
        std::vector<PortsConfEntry> entries;
        std::string problem;
    };
    const Row rows[] = {
        {"read whole",
         "# adapters\n\n COM1 = /dev/ttyUSB0\nCOM2=\n",
         {{"COM1", "/dev/ttyUSB0", 3}},
         ""},
        {"a line without =",
         "COM1=/dev/ttyUSB0\nCOM2 /dev/ttyACM0\n",
         {{"COM1", "/dev/ttyUSB0", 1}},
         f + ", line 2 cannot be read (not COMn=/path): 'COM2 /dev/ttyACM0'"},
        {"the first of several, control characters shown as ?",
         "COM10=/dev/ttyUSB9\nCOM2=/dev/ttyACM0\n\x01\x02\n" + std::string(100, 'x') + "\n",
         {{"COM2", "/dev/ttyACM0", 2}},
         f + ", line 1 cannot be read (not COMn=/path): 'COM10=/dev/ttyUSB9', and 2 more lines "
             "that cannot be read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(file, row.text);
        const PortsConf read = ReadPortsConfFile(f);
        EXPECT_EQ(read.entries, row.entries);
        EXPECT_EQ(read.problem, row.problem);
    }
    Write(file, "nonsense\n" + std::string(70, 'y') + "=1\n");
    EXPECT_EQ(ReadPortsConfFile(f).problem,
              f + ", line 1 cannot be read (not COMn=/path): 'nonsense', and 1 more line that "
                  "cannot be read");
    Write(file, std::string(70, 'y') + "\n");
    EXPECT_EQ(ReadPortsConfFile(f).problem,
              f + ", line 1 cannot be read (not COMn=/path): '" + std::string(60, 'y') + "...'");

    fs::remove(file);
    EXPECT_EQ(ReadPortsConfFile(f).problem, "") << "a missing file is no problem";
    ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    const PortsConf fifo = ReadPortsConfFile(f);  // returns at once: nobody writes the FIFO
    EXPECT_TRUE(fifo.entries.empty());
    EXPECT_EQ(fifo.problem, f + " is a FIFO, not a file: it is not read");
    EXPECT_EQ(WritePortsConf(f, {{"COM1", "/dev/ttyUSB0"}}), f + " is a FIFO, not a file");
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(ReadPortsConfFile(f).problem, f + " is a folder, not a file: it is not read");
    fs::remove(file);
    if (::geteuid() != 0) {  // root reads any file
        Write(file, "COM1=/dev/ttyUSB0\n");
        ::chmod(f.c_str(), 0);
        EXPECT_EQ(ReadPortsConfFile(f).problem, f + " cannot be read: Permission denied");
    }
}

}  // namespace
}  // namespace kordel::portmap
