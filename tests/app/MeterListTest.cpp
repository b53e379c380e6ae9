// The meters of one command: --port's [NAME=]PORT[,meter=METER] and the --meters file, with the
// mistakes a user makes in them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/MeterList.h"

namespace tessaro {
namespace {

// A --meters file in a temporary folder, removed again.
struct MetersFile {
    std::string path;
    // Takes the file's whole text and has it on disk when the constructor returns, so AddFile can
    // read `path` for as long as the object lives.
    explicit MetersFile(const std::string& text) {
        // mkstemp writes the real name over the six X in place, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/tessaro-meters-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so no
        // text waits in a buffer when a test reads the file.
        std::ofstream(path) << text;
        close(fd);
    }
    ~MetersFile() { std::remove(path.c_str()); }
};

// Puts a list into one line, so that one comparison covers these fields and the order of the
// meters: NAME=PORT[@DEVICE],METER[,A,B], with a blank between meters. A and B appear only where
// `cook` is set.
std::string Names(const MeterList& list) {
    std::string names;
    for (const auto& m : list.Meters())
        names += (names.empty() ? "" : " ") + m.name + "=" + m.port +
                 (m.device.empty() ? "" : "@" + m.device) + "," + m.meter +
                 (m.cook ? "," + m.cookA + "," + m.cookB : "");
    return names;
}

TEST(MeterList, PortValuesNameTheirMeters) {
    // `true` admits HID ports; a list made without it refuses them, as the HID1 row of
    // RefusesBadPortValues shows.
    MeterList list(true);
    for (const char* value :
         {"bench1=/dev/ttyUSB0,meter=fs9922", "com3", "hid2", "b=./meter,meter=ascii-d-1200"})
        ASSERT_EQ(list.Add(value, std::string("--port ") + value), "") << value;
    // Fills what the values left open: lcd14 for the two without a meter key, and the factors 2
    // and -1 for all four.
    list.Complete("lcd14", true, "2", "-1");
    // A device path gets a COM port that no meter names; the name defaults to the port.
    EXPECT_EQ(Names(list),
              "bench1=COM1@/dev/ttyUSB0,fs9922,2,-1 COM3=COM3,lcd14,2,-1 HID2=HID2,lcd14,2,-1 "
              "b=COM2@./meter,ascii-d,2,-1");

    // One meter keeps COM1 for its path, as a single --port PATH always did.
    MeterList one;
    ASSERT_EQ(one.Add("x=/dev/ttyACM0", "--port"), "");
    // With `false`, a meter that has no factors of its own stays uncooked, so the 1 and 0 do not
    // show in its line.
    one.Complete("fs9922", false, "1", "0");
    EXPECT_EQ(Names(one), "x=COM1@/dev/ttyACM0,fs9922");
}

TEST(MeterList, RefusesBadPortValues) {
    struct Row {
        std::vector<std::string> values;
        std::string error;  // of the last value
    };
    const Row rows[] = {
        {{"COM0"}, "takes a port name COM1 to COM9, not 'COM0'"},
        {{"a=ttyUSB0"}, "takes a port name COM1 to COM9, not 'ttyUSB0'"},
        {{"a=COM1,meter=dmm"}, "no meter named 'dmm'"},
        {{"a=COM1,speed=9600"}, "'a=COM1,speed=9600': unknown key 'speed' (meter)"},
        {{"a=COM1,a=2"}, "unknown key 'a' (meter)"},
        {{"a b=COM1"}, "a meter's name has no blanks"},
        {{"=COM1"}, "a meter's name is empty"},
        {{"a=COM1", "a=COM2"}, "'a=COM2': the name 'a' is taken (a=COM1)"},
        {{"a=COM1", "b=com1"}, "'b=com1': port COM1 is read already (a=COM1)"},
        {{"a=/dev/x", "b=/dev/x"}, "port /dev/x is read already"},
        {{"HID1"}, "takes a port name COM1 to COM9, not 'HID1'"},  // log reads no cables
        {{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"},
         "'COM9': at most 8 meters are read at once"},
    };
    for (const auto& row : rows) {
        MeterList list;
        // Keeps the answer to the last value only; a refusal of an earlier one shows in the size
        // check below.
        std::string why;
        for (const auto& value : row.values)
            why = list.Add(value, value);
        EXPECT_NE(why.find(row.error), std::string::npos) << row.values.back() << ": " << why;
        // The refused value must leave nothing behind and the ones before it must all be in: 0
        // meters for a row of one value, 8 for the row of nine.
        EXPECT_EQ(list.Size(), row.values.size() - 1) << row.values.back();
    }
}

TEST(MeterList, ReadsAFileOfLinesAndSections) {
    MetersFile file(
        "# the lab's benches\n"
        "bench1=/dev/ttyUSB0,meter=fs9922,a=1000\n"
        "\n"
        "name=keys,port=COM6,meter=ut71x,b=3\n"
        "; INI sections\n"
        "[bench2]\n"
        "port = COM4\n"
        "meter = es519xx-19200\n"
        "a = 2\n"
        "b = -0.5\n"
        "[bench3]\n"
        "port=HID1\n"
        "[label only]\n"
        "name = bench4\n"
        "port = COM5\n");
    MeterList list(true);
    ASSERT_EQ(list.AddFile(file.path), "");
    // `false` cooks only the meters that give a or b themselves, and 1 and 0 stand in for the half
    // they omit: a=1000 alone becomes 1000,0 and b=3 alone becomes 1,3. bench3 and bench4 give
    // neither and get just the default meter.
    list.Complete("lcd14", false, "1", "0");
    EXPECT_EQ(Names(list),
              "bench1=COM1@/dev/ttyUSB0,fs9922,1000,0 keys=COM6,ut71x,1,3 "
              "bench2=COM4,es519xx-19200,2,-0.5 bench3=HID1,lcd14 bench4=COM5,lcd14");
}

TEST(MeterList, FileMistakesNameTheFileAndLine) {
    struct Row {
        std::string text;
        std::string error;  // after "FILE:"
    };
    const Row rows[] = {
        {"a=COM1\n[b]\nport=COM2\nspeed=9600\n",
         "4: unknown key 'speed' (name, port, meter, a, b)"},
        {"a=COM1,colour=red\n", "1: 'a=COM1,colour=red': unknown key 'colour' (meter, a, b)"},
        {"a=COM1\n\n[a]\nport=COM2\n", "3: the name 'a' is taken"},
        {"[a]\nport=COM1\n[a]\nport=COM2\n", "3: the name 'a' is taken"},
        {"[a]\nmeter=fs9922\n", "1: [a] has no port"},
        {"[a]\nport=COM1\nport=COM2\n", "3: port is given twice in [a]"},
        {"[a]\nport COM1\n", "2: KEY = VALUE expected"},
        {"[a\n", "1: a section header [NAME] expected"},
        {"name=a,meter=fs9922\n", "1: a meter needs its port"},
        {"port=COM1,colour=red\n", "1: unknown key 'colour'"},
        {"a=COM1,a=x\n", "1: a takes a number, not 'x'"},
        {"COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6\nCOM7\nCOM8\n[nine]\nport=COM9\n",
         "9: at most 8 meters are read at once"},
    };
    for (const auto& row : rows) {
        MetersFile file(row.text);
        MeterList list;
        const std::string why = list.AddFile(file.path);
        // rfind from position 0 can match only at the very start, so this asks for a prefix; the
        // message may go on after it.
        EXPECT_EQ(why.rfind(file.path + ":" + row.error, 0), 0u) << row.text << "\n" << why;
    }
    MetersFile empty("# no meter yet\n");
    EXPECT_NE(MeterList().AddFile(empty.path).find(empty.path + ": names no meter"),
              std::string::npos);
}

// What is no meters file is said at once: a program never blocks on a FIFO without a writer,
// nor reads an endless device without bound.
TEST(MeterList, FilesThatAreNoMetersFileAreRefusedAtOnce) {
    char folder[] = "/tmp/tessaro-meters-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = std::string(folder) + "/big.ini";
    // 70008 bytes, over the limit of 65536. The long line is a comment and the last one names a
    // good meter, so only the size can be the reason for a refusal.
    std::ofstream(big) << std::string(70000, '#') << "\na=COM1\n";
    const struct {
        std::string path, error;
    } rows[] = {
        {"/nonexistent/meters.ini", "cannot read /nonexistent/meters.ini: No such file"},
        {folder, std::string("cannot read ") + folder + ": Is a directory"},
        {fifo, fifo + ": names no meter"},  // no writer: read as empty
        {"/dev/zero", "cannot read /dev/zero: not a file"},
        {big, "cannot read " + big + ": longer than 65536 bytes"},
    };
    for (const auto& row : rows) {
        // A new list for each path, so that no row depends on what an earlier one left.
        const std::string why = MeterList().AddFile(row.path);
        EXPECT_EQ(why.rfind(row.error, 0), 0u) << row.path << ": " << why;
    }
    // rmdir takes only an empty folder, so both files go first.
    std::remove(fifo.c_str());
    std::remove(big.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace tessaro
