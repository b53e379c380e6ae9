// libkordel.so loaded with dlopen, as a caller loads it: VERSION's message on standard error,
// the entry's clean-up at unload, and the controlling terminal as the keyboard.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "kordel/include/kordel.h"
#include "tests/kordel/PseudoTerminal.h"

namespace {

class Library {
  public:
    Library() : handle_(::dlopen(KORDEL_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { Close(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void Close() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
            handle_ = nullptr;
        }
    }
    template <typename Function>
    Function* Get(Function*, const char* name) {
        return reinterpret_cast<Function*>(::dlsym(handle_, name));
    }

  private:
    void* handle_;
};

#define KORDEL_FN(library, name) (library).Get(static_cast<decltype(&name)>(nullptr), #name)

bool StillLoaded() {
    void* h = ::dlopen(KORDEL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) {
        ::dlclose(h);
    }
    return h != nullptr;
}

using Pty = kordel::test::PseudoTerminal;

TEST(LoadedLibrary, VersionWritesItsMessageAsOneLineOnStandardError) {
    Library library;
    ASSERT_TRUE(library.Loaded()) << ::dlerror();
    auto* version = KORDEL_FN(library, VERSION);
    ASSERT_NE(version, nullptr);

    ::testing::internal::CaptureStderr();
    const int32_t quiet = version(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quiet, 122);

    ::testing::internal::CaptureStderr();
    const int32_t shown = version(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "KORDEL32.DLL V.1.22: Version 1.22 Tessaro project\n");
    EXPECT_EQ(shown, 122);
}

TEST(LoadedLibrary, UnloadingClosesThePortsStillOpen) {
    Pty single;
    Pty slot;
    ASSERT_GE(single.master(), 0);
    ASSERT_GE(slot.master(), 0);
    ::setenv("KORDEL_COM1", single.path(), 1);
    ::setenv("KORDEL_COM2", slot.path(), 1);
    {
        Library library;
        ASSERT_TRUE(library.Loaded()) << ::dlerror();
        ASSERT_EQ(KORDEL_FN(library, OPENCOM)("COM1:2400,N,8,1"), 1);
        ASSERT_NE(KORDEL_FN(library, IX_OPENCOM)(3, "COM2:9600,N,8,2"), 0);
        EXPECT_FALSE(single.Free());
        EXPECT_FALSE(slot.Free());
        library.Close();
        ASSERT_FALSE(StillLoaded());
    }
    EXPECT_TRUE(single.Free());
    EXPECT_TRUE(slot.Free());

    // Loaded again: the state is that at load, and the device opens again.
    Library again;
    ASSERT_TRUE(again.Loaded()) << ::dlerror();
    EXPECT_EQ(KORDEL_FN(again, STRLENGTH)(5), 14);
    EXPECT_EQ(KORDEL_FN(again, OPENCOM)("COM1:2400,N,8,1"), 1);
    KORDEL_FN(again, CLOSECOM)();
    ::unsetenv("KORDEL_COM1");
    ::unsetenv("KORDEL_COM2");
}

// In a forked child: starts a new session whose controlling terminal, and standard input, is
// the terminal at `path`; returns its descriptor. Ends the child with 10 or 11 on failure.
int BecomeTerminalSession(const std::string& path) {
    if (::setsid() < 0)
        _exit(10);
    const int fd = ::open(path.c_str(), O_RDWR);  // becomes the controlling terminal
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0)
        _exit(11);
    return fd;
}

// In a child process whose controlling terminal is a pseudo-terminal: the first KBHIT switches
// the terminal to unbuffered input without echo, a typed byte is reported, and unloading the
// library puts the terminal's settings back.
TEST(LoadedLibrary, TheControllingTerminalFeedsTheKeyStateTable) {
    Pty terminal(true);
    ASSERT_GE(terminal.master(), 0);
    const std::string path = terminal.path();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes name the step that failed.
        const int fd = BecomeTerminalSession(path);
        termios before;
        if (::tcgetattr(STDIN_FILENO, &before) != 0 || (before.c_lflag & ICANON) == 0)
            _exit(12);
        Library library;
        if (!library.Loaded())
            _exit(13);
        auto* kbhit = KORDEL_FN(library, KBHIT);
        auto* delay = KORDEL_FN(library, DELAY);
        if (kbhit() != 0)
            _exit(14);
        termios raw;
        if (::tcgetattr(STDIN_FILENO, &raw) != 0 || (raw.c_lflag & (ICANON | ECHO)) != 0) {
            _exit(15);
        }
        // Tell the parent to type, then poll for at most about 3 s.
        if (::write(fd, "R", 1) != 1)
            _exit(16);
        bool seen = false;
        for (int i = 0; i < 250 && !seen; ++i) {
            seen = kbhit() == -1;
            delay(12);
        }
        if (!seen)
            _exit(17);
        library.Close();
        termios after;
        if (::tcgetattr(STDIN_FILENO, &after) != 0 || (after.c_lflag & ICANON) == 0 ||
            (after.c_lflag & ECHO) != (before.c_lflag & ECHO)) {
            _exit(18);
        }
        _exit(0);
    }
    // Wait (bounded) for the child's "R", then type a key.
    pollfd pfd{terminal.master(), POLLIN, 0};
    std::string seen;
    for (int i = 0; i < 60 && seen.find('R') == std::string::npos; ++i) {
        if (::poll(&pfd, 1, 50) == 1) {
            char buffer[64];
            const ssize_t n = ::read(terminal.master(), buffer, sizeof buffer);
            if (n > 0)
                seen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    EXPECT_NE(seen.find('R'), std::string::npos);
    ASSERT_EQ(::write(terminal.master(), "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Ctrl-C while the terminal is changed: the process ends by SIGINT as before, and the terminal
// has its settings back.
TEST(LoadedLibrary, ASignalThatEndsTheProcessPutsTheTerminalBack) {
    Pty terminal(true);
    ASSERT_GE(terminal.master(), 0);
    const std::string path = terminal.path();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BecomeTerminalSession(path);
        Library library;
        if (!library.Loaded())
            _exit(13);
        KORDEL_FN(library, KBRESET)();
        termios raw;
        if (::tcgetattr(STDIN_FILENO, &raw) != 0 || (raw.c_lflag & (ICANON | ECHO)) != 0) {
            _exit(15);
        }
        ::raise(SIGINT);
        _exit(20);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    termios after;
    ASSERT_EQ(::tcgetattr(terminal.slave(), &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
}

}  // namespace
