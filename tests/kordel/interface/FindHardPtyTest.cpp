// FINDHARD through the built library, loaded with dlopen as a caller loads it, finding a Palind
// that answers on a pseudo-terminal named by KORDEL_COM3, then a short recording from it. The box
// model runs in a thread on the master side and reads the line settings the library gave the
// terminal from there.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kordel/platform/fake/BoxModel.h"

namespace {

using kordel::fake::BoxKind;
using kordel::fake::BoxModel;
using kordel::fake::LineSettings;

// Translates the terminal's termios flags into the settings the box model is given with each byte.
// A failed read gives baud 0 and a rate outside the three listed gives 1, so neither passes for a
// real rate.
LineSettings SettingsOf(int master) {
    termios t{};
    LineSettings line;
    if (tcgetattr(master, &t) != 0) {
        line.baud = 0;
        return line;
    }
    const speed_t speed = cfgetospeed(&t);
    line.baud = speed == B9600 ? 9600 : speed == B19200 ? 19200 : speed == B2400 ? 2400 : 1;
    const tcflag_t size = t.c_cflag & CSIZE;
    // The size is a field of several bits, so it is masked and compared as a whole; what is left
    // after CS8, CS7 and CS6 is CS5.
    line.dataBits = size == CS8 ? 8 : size == CS7 ? 7 : size == CS6 ? 6 : 5;
    // PARODD counts only while PARENB is set, hence the order of the tests.
    line.parity = (t.c_cflag & PARENB) == 0 ? 'N' : (t.c_cflag & PARODD) != 0 ? 'O' : 'E';
    line.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return line;
}

// A box on the master side of a pseudo-terminal, answering until stopped.
class PtyBox {
  public:
    // If a step fails, slave_ stays empty and no thread starts; the test checks SlavePath() for
    // this. The thread starts last because Run uses master_.
    explicit PtyBox(BoxKind kind) : box_(kind) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            return;
        }
        slave_ = ptsname(master_);
        thread_ = std::thread([this] { Run(); });
    }
    ~PtyBox() {
        // The order matters: stop, join, then close. Closing first would leave Run polling a
        // descriptor that is closed or already reused.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    const std::string& SlavePath() const { return slave_; }

  private:
    void Run() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The 10 ms limit lets the loop notice stop_ even when no byte arrives.
            const int ready = poll(&p, 1, 10);
            if (ready <= 0 || (p.revents & POLLIN) == 0) {
                // No slave open (POLLHUP): wait for the library's next open, without spinning.
                if (ready > 0) {
                    usleep(1000);
                }
                continue;
            }
            unsigned char bytes[64];
            const ssize_t got = read(master_, bytes, sizeof bytes);
            // A failed read does not end the loop, since the terminal may be opened again for the
            // next probe.
            if (got <= 0) {
                usleep(1000);
                continue;
            }
            // Read anew for each batch, because the search changes the settings between probes;
            // the bytes of one batch share them.
            const LineSettings line = SettingsOf(master_);
            for (ssize_t i = 0; i < got; ++i) {
                for (std::uint8_t answer : box_.Receive(bytes[i], line)) {
                    (void)!write(master_, &answer, 1);
                }
            }
        }
    }

    BoxModel box_;
    int master_ = -1;
    std::string slave_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A missing name gives a null pointer, which the test asserts on before its first call.
template <typename F>
F Resolve(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

TEST(FindHardOnAPseudoTerminal, FindsThePalindOnCom3ThenRecords) {
    PtyBox palind(BoxKind::Palind);
    ASSERT_FALSE(palind.SlavePath().empty());
    // All eight ports are set, so values inherited from the environment cannot add a real device
    // to the search.
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "KORDEL_COM" + std::to_string(n);
        setenv(name.c_str(), n == 3 ? palind.SlavePath().c_str() : "/nonexistent/kordel-tty", 1);
    }
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);

    // RTLD_NOW makes an unresolved symbol fail here and not in a later call; RTLD_LOCAL keeps the
    // library's names out of later symbol lookups.
    void* library = dlopen(KORDEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using IntVoid = std::int32_t (*)();
    using IntInt = std::int32_t (*)(std::int32_t);
    auto findhard = Resolve<IntInt>(library, "FINDHARD");
    auto gethard = Resolve<IntVoid>(library, "GETHARD");
    auto getcom = Resolve<IntVoid>(library, "GETCOM");
    auto din = Resolve<IntVoid>(library, "DIN");
    auto dout = Resolve<IntInt>(library, "DOUT");
    auto closecom = Resolve<void (*)()>(library, "CLOSECOM");
    ASSERT_TRUE(findhard && gethard && getcom && din && dout && closecom);

    EXPECT_EQ(findhard(0), 8);
    EXPECT_EQ(gethard(), 8);
    EXPECT_NE(getcom(), 0);
    // The port stays open at the Palind's settings: commands go through, a recording too.
    EXPECT_EQ(din(), 0xA7 >> 4);
    EXPECT_NE(dout(5), 0);
    auto blockdef =
        Resolve<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>(library, "BLOCKDEF");
    auto blockstart = Resolve<IntVoid>(library, "BLOCKSTART");
    auto blockein = Resolve<std::int32_t (*)(unsigned char*, std::int32_t)>(library, "BLOCKEIN");
    auto table =
        Resolve<std::int32_t (*)(char*, const unsigned char*)>(library, "TABELLESPEICHERN");
    ASSERT_TRUE(blockdef && blockstart && blockein && table);
    // Two measurements, channel mask 5 (binary 101, so channels 1 and 3) and an interval of 10 ms:
    // 2 x 2 = 4 samples in a block.
    blockdef(2, 5, 10);
    blockstart();
    std::vector<unsigned char> buffer(6146, 0xEE);
    EXPECT_EQ(blockein(buffer.data(), 1), 4 + 11);
    // The header the table is built from: 0, 2 is the measurement count with its high byte first,
    // 1 and 3 are the channels, and the closing 2, 1 are two channels and one block.
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 10),
              (std::vector<unsigned char>{0, 2, 1, 0, 3, 0, 0, 8, 2, 1}));
    // The process id keeps test runs at the same time from sharing a file.
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/kordel-pty-table-" + std::to_string(getpid()) + ".txt";
    EXPECT_EQ(table(path.data(), buffer.data()), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    // Samples are stored measurement by measurement, so row 0 holds samples 0 and 1, and row 10
    // holds samples 2 and 3.
    const auto sample = [](int i) { return std::to_string(BoxModel::SampleAt(i)); };
    EXPECT_EQ(text, "Zeit [ms];\tKanal 1\tKanal 3\t\r\n\r\n0\t" + sample(0) + "\t" + sample(1) +
                        "\t\r\n10\t" + sample(2) + "\t" + sample(3) + "\t\r\n");
    // CLOSECOM also takes the selected type back to 0. The resolved pointers are valid only until
    // dlclose, so these checks come before it.
    closecom();
    EXPECT_EQ(gethard(), 0);
    EXPECT_EQ(getcom(), 0);
    dlclose(library);
}

}  // namespace
