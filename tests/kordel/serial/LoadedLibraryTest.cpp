// The built libkordel.so loaded with dlopen, as a caller loads it, driving pseudo-terminals
// named by KORDEL_COMn. Each test loads a fresh copy, so it starts from the values at load.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/kordel/PseudoTerminal.h"
#include "tests/kordel/SettingsForms.h"

namespace {

// A pseudo-terminal whose slave the library opens as COMn: KORDEL_COMn names it while it lives.
class Pty : public kordel::test::PseudoTerminal {
  public:
    explicit Pty(int com) : var_("KORDEL_COM" + std::to_string(com)) {
        if (*path() != '\0') {
            setenv(var_.c_str(), path(), 1);
        }
    }
    ~Pty() { unsetenv(var_.c_str()); }

  private:
    std::string var_;
};

using IntFn = int32_t (*)();
using IntIntFn = int32_t (*)(int32_t);
using IntIntIntFn = int32_t (*)(int32_t, int32_t);
using StrFn = int32_t (*)(const char*);
using BufFn = int32_t (*)(char*);
using VoidFn = void (*)();
using VoidBufFn = void (*)(char*);
using IxStrFn = int32_t (*)(int32_t, const char*);
using IxBufFn = int32_t (*)(int32_t, char*);
using IxVoidBufFn = void (*)(int32_t, char*);
using DelayFn = void (*)(uint32_t);
using TimeFn = double (*)();

class LoadedLibrary : public ::testing::Test {
  protected:
    void SetUp() override { Load(); }
    void TearDown() override { Unload(); }
    void Load() {
        lib_ = dlopen(KORDEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
    }
    void Unload() {
        if (lib_ != nullptr) {
            dlclose(lib_);
            lib_ = nullptr;
        }
    }
    template <typename Fn>
    Fn Get(const char* name) {
        void* symbol = dlsym(lib_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }

    void* lib_ = nullptr;
};

TEST_F(LoadedLibrary, StartsFromTheValuesAtLoad) {
    EXPECT_EQ(Get<IntIntFn>("STRLENGTH")(5), 14);
    EXPECT_EQ(Get<IntIntIntFn>("IX_STRLENGTH")(7, 5), 14);
    EXPECT_EQ(Get<IntIntFn>("TIMEOUT")(50), -1);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto counter = static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
    // T0 is 0: the stopwatch reads the counter itself.
    const auto read = static_cast<uint32_t>(Get<IntFn>("TIMEREAD")());
    EXPECT_LT(read - counter, 1000u);
}

TEST_F(LoadedLibrary, OpensAPseudoTerminalAndMovesBytes) {
    Pty com1(1);
    ASSERT_FALSE(std::string(com1.path()).empty());
    ASSERT_EQ(Get<StrFn>("OPENCOM")("COM1:2400,N,8,1"), 1);
    EXPECT_FALSE(com1.Free());

    com1.Write(std::string("\x00\x7F\xFF", 3));
    EXPECT_EQ(Get<IntFn>("READBYTE")(), 0x00);
    EXPECT_EQ(Get<IntFn>("READBYTE")(), 0x7F);
    EXPECT_EQ(Get<IntFn>("READBYTE")(), 0xFF);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get<IntFn>("READBYTE")(), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    EXPECT_NE(Get<IntIntFn>("SENDBYTE")(321), 0);
    EXPECT_EQ(Get<StrFn>("SENDSTRING")("hello"), 5);
    EXPECT_EQ(com1.Read(6), "Ahello");

    com1.Write("abc");
    char buffer[8] = "     ";
    EXPECT_EQ(Get<BufFn>("READSTRING")(buffer), 3);
    EXPECT_STREQ(buffer, "abc  ");

    Get<IntIntFn>("STRLENGTH")(4);
    com1.Write("wxyz");
    char text[16] = {};
    Get<VoidBufFn>("STRREAD")(text);
    EXPECT_STREQ(text, "wxyz");

    // A pseudo-terminal has no modem lines: the line calls report the failure, nothing more.
    EXPECT_EQ(Get<IntIntFn>("RTS")(1), 0);
    EXPECT_EQ(Get<IntIntFn>("DTR")(1), 0);
    EXPECT_EQ(Get<IntIntFn>("TXD")(1), 0);
    EXPECT_EQ(Get<IntIntFn>("TXD")(0), 0);
    EXPECT_EQ(Get<IxStrFn>("IX_OPENCOM")(5, "COM1:2400,N,8,1"), 0);  // held as the single port
    EXPECT_EQ(Get<IntFn>("CTS")(), 0);
    EXPECT_EQ(Get<IntFn>("DSR")(), 0);
    EXPECT_EQ(Get<IntFn>("RI")(), 0);
    EXPECT_EQ(Get<IntFn>("DCD")(), 0);
    EXPECT_NE(Get<IntFn>("FLUSHIN")(), 0);
    EXPECT_EQ(Get<IntIntFn>("TIMEOUT")(20), 100);
    EXPECT_EQ(Get<IntIntFn>("TIMEOUTOLD")(30), 20);

    Get<VoidFn>("CLOSECOM")();
    EXPECT_TRUE(com1.Free());
    EXPECT_EQ(Get<IntFn>("READBYTE")(), -1);
}

TEST_F(LoadedLibrary, ADeviceIsOpenInOnePlaceOnly) {
    Pty com1(1), com2(2);
    const auto opencom = Get<StrFn>("OPENCOM");
    const auto ixOpencom = Get<IxStrFn>("IX_OPENCOM");
    ASSERT_NE(ixOpencom(0, "COM1:9600,N,8,2"), 0);
    EXPECT_EQ(ixOpencom(1, "COM1:9600,N,8,2"), 0);
    EXPECT_EQ(opencom("COM1:9600,N,8,2"), 0);
    ASSERT_EQ(opencom("COM2:2400,N,8,1"), 1);
    EXPECT_EQ(ixOpencom(2, "COM2:2400,N,8,1"), 0);

    // Another process cannot have it either.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(opencom("COM1:2400,N,8,1") == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(Get<IntIntFn>("IX_CLOSECOM")(0), 0);
    EXPECT_TRUE(com1.Free());
    EXPECT_NE(ixOpencom(1, "COM1:9600,N,8,2"), 0);

    // A program that holds the terminal in exclusive mode without the lock holds it too, for
    // root as well (the kernel lets root past TIOCEXCL).
    Get<VoidFn>("CLOSECOM")();
    EXPECT_EQ(Get<IntIntFn>("IX_CLOSECOM")(1), 0);
    const int holder = ::open(com2.path(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
    EXPECT_EQ(opencom("COM2:2400,N,8,1"), 0);
    EXPECT_EQ(ixOpencom(3, "COM2:2400,N,8,1"), 0);
    ioctl(holder, TIOCNXCL);
    ::close(holder);
    EXPECT_EQ(opencom("COM2:2400,N,8,1"), 1);
}

TEST_F(LoadedLibrary, NinePortsAtOnceThroughKordelComOneToNine) {
    std::vector<std::unique_ptr<Pty>> ptys;
    for (int n = 1; n <= 9; ++n) {
        ptys.push_back(std::make_unique<Pty>(n));
    }
    const auto ixOpencom = Get<IxStrFn>("IX_OPENCOM");
    std::set<int32_t> handles;
    for (int slot = 0; slot < 8; ++slot) {
        const std::string settings = "COM" + std::to_string(slot + 1) + ":19200,N,8,2";
        const int32_t handle = ixOpencom(slot, settings.c_str());
        EXPECT_NE(handle, 0) << settings;
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), 8u);
    EXPECT_EQ(Get<StrFn>("OPENCOM")("COM9:2400,N,8,1"), 1);
    ptys[4]->Write("Q");
    EXPECT_EQ(Get<IntIntFn>("IX_READBYTE")(4), 'Q');
    EXPECT_NE(Get<IntIntIntFn>("IX_SENDBYTE")(7, 'Z'), 0);
    EXPECT_EQ(ptys[7]->Read(1), "Z");
}

// The forms of a settings string give what they give on Windows (the DLL's test runs the same
// table): "COM1:" opens, a mode text the system's parser refuses leaves the device open.
TEST_F(LoadedLibrary, EverySettingsFormGivesItsResult) {
    Pty com4(4);
    ASSERT_FALSE(std::string(com4.path()).empty());
    kordel::test::ExpectEverySettingsForm(
        {Get<decltype(&OPENCOM)>("OPENCOM"), Get<decltype(&CLOSECOM)>("CLOSECOM"),
         Get<decltype(&IX_OPENCOM)>("IX_OPENCOM"), Get<decltype(&IX_CLOSECOM)>("IX_CLOSECOM")},
        '4');
    EXPECT_TRUE(com4.Free());
}

TEST_F(LoadedLibrary, RefusedModeTextKeepsTheDeviceUntilClose) {
    Pty com1(1);
    EXPECT_EQ(Get<StrFn>("OPENCOM")("COM1:2400,N,9,1"), 0);
    EXPECT_FALSE(com1.Free());

    // The open stopped before its time-outs, yet a read on the device it left open still ends
    // (in a child, so that a read without a limit fails the test instead of hanging it).
    const auto readbyte = Get<IntFn>("READBYTE");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        _exit(readbyte() == -1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "READBYTE did not return";

    Get<VoidFn>("CLOSECOM")();
    EXPECT_TRUE(com1.Free());
}

TEST_F(LoadedLibrary, AnUnpluggedDeviceTimesOutInsteadOfSpinning) {
    Pty com1(1);
    ASSERT_EQ(Get<StrFn>("OPENCOM")("COM1:2400,N,8,1"), 1);
    ASSERT_EQ(Get<IntIntFn>("TIMEOUT")(30), 100);
    com1.CloseMaster();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get<IntFn>("READBYTE")(), -1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    }
    char text[16] = {};
    Get<VoidBufFn>("STRREAD")(text);
    EXPECT_STREQ(text, "Fehler");
    EXPECT_EQ(Get<IntIntFn>("SENDBYTE")(1), 0);
    Get<VoidFn>("CLOSECOM")();
}

using TextFn = int32_t (*)(char*, int32_t);

// The reason text as KORDEL_LastErrorText gives it.
std::string Reason(TextFn lastErrorText) {
    char text[1024];
    const int32_t n = lastErrorText(text, sizeof text);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(text)));
    return text;
}

TEST_F(LoadedLibrary, TheReasonTextIsCopiedIntoTheCallersBufferAndSizedByItsLength) {
    const auto lastErrorText = Get<TextFn>("KORDEL_LastErrorText");
    EXPECT_EQ(lastErrorText(nullptr, 0), 0);  // nothing to report at load
    setenv("KORDEL_COM3", "/nonexistent/tty", 1);
    ASSERT_EQ(Get<StrFn>("OPENCOM")("COM3:2400,N,8,1"), 0);
    unsetenv("KORDEL_COM3");
    const std::string reason = Reason(lastErrorText);
    EXPECT_EQ(reason.rfind("COM3 (/nonexistent/tty): not found", 0), 0u) << reason;
    EXPECT_EQ(lastErrorText(nullptr, 100), static_cast<int32_t>(reason.size()));
    char small[6] = "xxxxx";
    EXPECT_EQ(lastErrorText(small, -1), static_cast<int32_t>(reason.size()));
    EXPECT_STREQ(small, "xxxxx");  // nothing written
    EXPECT_EQ(lastErrorText(small, sizeof small), static_cast<int32_t>(reason.size()));
    EXPECT_STREQ(small, "COM3 ");  // cut to fit, terminated
    EXPECT_EQ(lastErrorText(small, 1), static_cast<int32_t>(reason.size()));
    EXPECT_STREQ(small, "");

    Pty com1(1);
    ASSERT_EQ(Get<StrFn>("OPENCOM")("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(lastErrorText(nullptr, 0), 0);  // an open that succeeds has nothing to report
}

TEST_F(LoadedLibrary, AFailedOpenSaysWhy) {
    Pty com2(2);
    char dir[] = "/tmp/kordel-reason-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string conf = std::string(dir) + "/kordel/ports.conf";
    ASSERT_EQ(::mkdir((std::string(dir) + "/kordel").c_str(), 0755), 0);
    FILE* file = std::fopen(conf.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("# the meter\nCOM4=/dev/ttyUSB-unplugged\nCOM 3 = /dev/ttyUSB1\n", file);
    std::fclose(file);
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("KORDEL_COM5", "/nonexistent/tty", 1);
    unsetenv("KORDEL_COM4");

    const auto opencom = Get<StrFn>("OPENCOM");
    const auto ixOpencom = Get<IxStrFn>("IX_OPENCOM");
    const auto lastErrorText = Get<TextFn>("KORDEL_LastErrorText");
    ASSERT_NE(ixOpencom(0, "COM2:2400,N,8,1"), 0);
    struct Row {
        std::function<int32_t()> open;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        {[&] { return opencom("COM4:2400,N,8,1"); },
         {"COM4 (/dev/ttyUSB-unplugged): not found: /dev/ttyUSB-unplugged does not exist",
          "named by " + conf + ", line 2",
          // a line the mapping could not read is named with it
          "; " + conf + ", line 3 cannot be read (not COMn=/path): 'COM 3 = /dev/ttyUSB1'"}},
        {[&] { return ixOpencom(1, "COM5:2400,N,8,1"); },
         {"COM5 (/nonexistent/tty): not found", "named by KORDEL_COM5"}},
        {[&] { return opencom("COM2:2400,N,8,1"); },
         {"COM2 (" + std::string(com2.path()) + "): busy: held by this process (pid " +
          std::to_string(::getpid())}},
        {[&] { return ixOpencom(8, "COM2:2400,N,8,1"); }, {"slot 8: no such slot"}},
        {[&] { return opencom("COM"); }, {"settings string \"COM\" too short"}},
        {[&] { return opencom(nullptr); }, {"no settings string"}},
        {[&] { return opencom("LPT1:2400,N,8,1"); }, {"LPT1: not found"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.front());
        EXPECT_EQ(row.open(), 0);
        const std::string reason = Reason(lastErrorText);
        for (const std::string& word : row.words) {
            EXPECT_NE(reason.find(word), std::string::npos) << reason;
        }
    }
    // A refused mode text: the device stays open, and the reason says so.
    Get<IntIntFn>("IX_CLOSECOM")(0);
    EXPECT_EQ(opencom("COM2:2400,N,9,1"), 0);
    EXPECT_NE(Reason(lastErrorText).find("COM2: mode text \"2400,N,9,1\" not accepted"),
              std::string::npos)
        << Reason(lastErrorText);
    Get<VoidFn>("CLOSECOM")();

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("KORDEL_COM5");
    std::filesystem::remove_all(dir);
}

TEST_F(LoadedLibrary, ADeviceThatGoesAwaySaysSoAndOpensAgainWhenItIsBack) {
    // The device as the simulator unplugs and replugs it: a link to a pseudo-terminal that
    // goes away and comes back as a new one.
    char dir[] = "/tmp/kordel-replug-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/meter";
    auto device = std::make_unique<kordel::test::PseudoTerminal>();
    ASSERT_EQ(::symlink(device->path(), link.c_str()), 0);
    setenv("KORDEL_COM1", link.c_str(), 1);

    const auto opencom = Get<StrFn>("OPENCOM");
    const auto readbyte = Get<IntFn>("READBYTE");
    const auto lastErrorText = Get<TextFn>("KORDEL_LastErrorText");
    ASSERT_EQ(opencom("COM1:2400,N,8,1"), 1);
    ASSERT_EQ(Get<IntIntFn>("TIMEOUT")(30), 100);
    device->Write("A");
    EXPECT_EQ(readbyte(), 'A');
    EXPECT_EQ(lastErrorText(nullptr, 0), 0);  // a time-out or a byte is no failure

    device.reset();  // unplugged
    ::unlink(link.c_str());
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readbyte(), -1);
        // A lower bound only: the read waits out its time-out instead of spinning.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
        EXPECT_NE(Reason(lastErrorText).find("COM1 (" + link + "): device gone"), std::string::npos)
            << Reason(lastErrorText);
    }
    Get<VoidFn>("CLOSECOM")();
    EXPECT_EQ(opencom("COM1:2400,N,8,1"), 0);  // still away
    EXPECT_NE(Reason(lastErrorText).find("not found"), std::string::npos);

    device = std::make_unique<kordel::test::PseudoTerminal>();  // plugged in again
    ASSERT_EQ(::symlink(device->path(), link.c_str()), 0);
    ASSERT_EQ(opencom("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(lastErrorText(nullptr, 0), 0);
    device->Write("B");
    EXPECT_EQ(readbyte(), 'B');
    Get<VoidFn>("CLOSECOM")();

    unsetenv("KORDEL_COM1");
    ::unlink(link.c_str());
    ::rmdir(dir);
}

TEST_F(LoadedLibrary, NullPointersFailWithoutACrash) {
    Pty com1(1);
    ASSERT_EQ(Get<StrFn>("OPENCOM")("COM1:2400,N,8,1"), 1);
    EXPECT_EQ(Get<StrFn>("OPENCOM")(nullptr), 0);
    EXPECT_EQ(Get<StrFn>("SENDSTRING")(nullptr), 0);
    EXPECT_EQ(Get<BufFn>("READSTRING")(nullptr), 0);
    Get<VoidBufFn>("STRREAD")(nullptr);
    ASSERT_NE(Get<IxStrFn>("IX_OPENCOM")(0, nullptr), 1);
    EXPECT_EQ(Get<IxStrFn>("IX_SENDSTRING")(0, nullptr), 0);
    EXPECT_EQ(Get<IxBufFn>("IX_READSTRING")(0, nullptr), 0);
    Get<IxVoidBufFn>("IX_STRREAD")(0, nullptr);
    EXPECT_FALSE(com1.Free());  // a NULL open did nothing, not even the close
    EXPECT_NE(Get<TextFn>("KORDEL_LastErrorText")(nullptr, 0), 0);  // it says why, though
}

TEST_F(LoadedLibrary, TimingOnTheRealCounter) {
    Get<IntFn>("TIMEINIT")();
    const int32_t first = Get<IntFn>("TIMEREAD")();
    EXPECT_GE(first, 0);
    const auto start = std::chrono::steady_clock::now();
    Get<DelayFn>("DELAY")(2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
    EXPECT_GE(Get<IntFn>("TIMEREAD")() - first, 2);
    EXPECT_GE(Get<TimeFn>("TIME")(), 0.002);
}

}  // namespace
