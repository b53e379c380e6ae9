// The C interface called from many threads at once, through the built libkordel.so, against
// pseudo-terminals that KORDEL_COMn names. Every device sends bytes that carry its tag in the
// top three bits and a running count in the low five, so a reader can tell whose bytes it got
// and whether any went missing. Each test runs for about a second.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kordel.h"
#include "tests/kordel/PseudoTerminal.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRunFor = 1s;
// How long a step that must happen may take before the test gives up on it: far beyond what it
// needs, so that only a hang reaches it.
constexpr auto kGiveUp = 30s;

int TagOf(int byte) {
    return byte >> 5;
}

// A device on a pseudo-terminal, COMn while it lives, that sends its tagged bytes at full pace
// once started (after the library opened it, so the open's flush drops none of them).
class Device : public kordel::test::PseudoTerminal {
  public:
    Device(int com, int tag)
        : PseudoTerminal(true), var_("KORDEL_COM" + std::to_string(com)), tag_(tag) {
        setenv(var_.c_str(), path(), 1);
    }
    ~Device() {
        Stop();
        unsetenv(var_.c_str());
    }

    void Start() {
        writer_ = std::thread([this] {
            unsigned count = 0;
            unsigned char chunk[64];
            while (!stop_) {
                for (unsigned char& b : chunk) {
                    b = static_cast<unsigned char>((tag_ << 5) | (count++ & 31));
                }
                std::size_t done = 0;
                while (done < sizeof chunk && !stop_) {
                    pollfd pfd{master(), POLLOUT, 0};
                    if (::poll(&pfd, 1, 50) == 1 && (pfd.revents & POLLOUT) != 0) {
                        const ssize_t n = ::write(master(), chunk + done, sizeof chunk - done);
                        if (n > 0) {
                            done += static_cast<std::size_t>(n);
                        }
                    }
                }
            }
        });
    }
    void Stop() {
        stop_ = true;
        if (writer_.joinable()) {
            writer_.join();
        }
    }

  private:
    std::string var_;
    int tag_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// What a reader of one device's stream got: every byte must carry the device's tag and follow
// the one before it.
struct Stream {
    explicit Stream(int tag_) : tag(tag_) {}
    void Take(int byte) {
        if (TagOf(byte) != tag) {
            ++foreign;
        } else if (bytes > 0 && (byte & 31) != next) {
            ++gaps;
        }
        next = ((byte & 31) + 1) & 31;
        ++bytes;
        total.fetch_add(1, std::memory_order_relaxed);
    }
    int tag;
    int next = 0;
    long bytes = 0;
    long foreign = 0;
    long gaps = 0;
    std::atomic<long> total{0};  // bytes, for other threads to watch
};

// Reads slot index into stream until stop, by single bytes and by strings in turn.
void ReadSlot(int index, Stream& stream, const std::atomic<bool>& stop) {
    while (!stop) {
        const int32_t b = IX_READBYTE(index);
        if (b >= 0) {
            stream.Take(b);
        }
        char text[17];
        std::memset(text, ' ', 16);
        text[16] = '\0';
        const int32_t n = IX_READSTRING(index, text);
        for (int32_t i = 0; i < n; ++i) {
            stream.Take(static_cast<unsigned char>(text[i]));
        }
    }
}

// Waits until the thread tid sits in poll, the wait of a read; false when it never does.
bool WaitUntilPolling(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::ifstream in(path);
        long number = -1;
        if (in >> number) {
#if defined(SYS_poll)
            if (number == SYS_poll) {
                return true;
            }
#endif
            if (number == SYS_ppoll) {
                return true;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::string ErrorText() {
    char text[512];
    KORDEL_LastErrorText(text, sizeof text);
    return text;
}

class Threads : public ::testing::Test {
  protected:
    void SetUp() override {
        // No ports.conf of this machine's user: COMn comes from KORDEL_COMn or is missing.
        char folder[] = "/tmp/kordel-threads.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        setenv("KORDEL_COM9", (folder_ + "/missing").c_str(), 1);
    }
    void TearDown() override {
        CLOSECOM();
        for (int slot = 0; slot < 8; ++slot) {
            IX_CLOSECOM(slot);
        }
        unsetenv("KORDEL_COM9");
        unsetenv("XDG_CONFIG_HOME");
        ::rmdir(folder_.c_str());
    }

    std::string folder_;
};

// Eight threads, each on its own slot and device: each gets its own device's bytes, all of
// them in order; a read that waits on a silent slot holds no other slot, and closing that slot
// ends the read as a time-out.
TEST_F(Threads, EightSlotsEachOnItsOwnDeviceAtFullPace) {
    std::vector<std::unique_ptr<Device>> devices;
    for (int slot = 0; slot < 8; ++slot) {
        devices.push_back(std::make_unique<Device>(slot + 1, slot));
        ASSERT_NE(IX_OPENCOM(slot, ("COM" + std::to_string(slot + 1) + ":9600,N,8,1").c_str()), 0)
            << ErrorText();
    }
    ASSERT_EQ(IX_TIMEOUT(7, 600000), 100);  // slot 7 stays silent: its read waits ten minutes

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Stream>> streams;
    std::vector<std::thread> readers;
    for (int slot = 0; slot < 7; ++slot) {
        streams.push_back(std::make_unique<Stream>(slot));
        devices[slot]->Start();
        readers.emplace_back(ReadSlot, slot, std::ref(*streams.back()), std::cref(stop));
    }
    std::promise<pid_t> silentTid;
    auto silentRead = std::async(std::launch::async, [&] {
        silentTid.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        return IX_READBYTE(7);
    });
    ASSERT_TRUE(WaitUntilPolling(silentTid.get_future().get()));

    // While slot 7's read waits, every other slot keeps reading.
    std::vector<long> before;
    for (const auto& s : streams) {
        before.push_back(s->total.load());
    }
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        while (streams[i]->total.load() < before[i] + 1000 &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_GE(streams[i]->total.load(), before[i] + 1000) << "slot " << i;
    }
    EXPECT_EQ(silentRead.wait_for(0s), std::future_status::timeout);

    EXPECT_EQ(IX_CLOSECOM(7), 0);
    ASSERT_EQ(silentRead.wait_for(kGiveUp), std::future_status::ready);
    EXPECT_EQ(silentRead.get(), -1);  // as a time-out

    std::this_thread::sleep_for(kRunFor);
    stop = true;
    for (auto& t : readers) {
        t.join();
    }
    for (const auto& s : streams) {
        SCOPED_TRACE("slot " + std::to_string(s->tag));
        EXPECT_GT(s->bytes, 0);
        EXPECT_EQ(s->foreign, 0);
        EXPECT_EQ(s->gaps, 0);
    }
}

// Eight threads on slot 0, opening, closing, reading and setting its time-out against each
// other: every open succeeds (the device is free again once closed), every read gives a byte of
// slot 0's device, a time-out or an empty slot's 0; and slot 1 beside it loses nothing.
TEST_F(Threads, EightThreadsOpenCloseAndReadOneSlot) {
    Device churned(1, 1);
    Device beside(2, 2);
    const char* settings = "COM1:9600,N,8,1";
    ASSERT_NE(IX_OPENCOM(0, settings), 0) << ErrorText();
    ASSERT_NE(IX_OPENCOM(1, "COM2:9600,N,8,1"), 0) << ErrorText();
    ASSERT_EQ(IX_TIMEOUT(0, 5), 100);
    ASSERT_EQ(IX_STRLENGTH(0, 4), 14);
    churned.Start();
    beside.Start();

    std::atomic<bool> stop{false};
    std::atomic<long> wrongBytes{0}, failedOpens{0}, opens{0}, badResults{0};
    Stream besideStream(2);
    std::vector<std::thread> threads;
    threads.emplace_back(ReadSlot, 1, std::ref(besideStream), std::cref(stop));
    for (int opener = 0; opener < 2; ++opener) {
        threads.emplace_back([&] {
            while (!stop) {
                if (IX_OPENCOM(0, settings) == 0) {
                    ++failedOpens;
                    ADD_FAILURE() << ErrorText();
                }
                ++opens;
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            if (IX_CLOSECOM(0) != 0) {
                ++badResults;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    threads.emplace_back([&] {
        for (int32_t t = 0; !stop; t = (t + 1) % 20) {
            const int32_t previous = IX_TIMEOUT(0, 5 + t);
            if (previous != -1 && (previous < 5 || previous > 24)) {
                ++badResults;
            }
        }
    });
    threads.emplace_back([&] {  // single bytes
        while (!stop) {
            const int32_t b = IX_READBYTE(0);
            if (b < -1 || b > 255 || (b > 0 && TagOf(b) != 1)) {
                ++wrongBytes;
            }
        }
    });
    threads.emplace_back([&] {  // fixed length: four bytes, "Fehler", or an empty slot's text
        while (!stop) {
            char text[16] = "xxxxxxxxxxxxxx";
            IX_STRREAD(0, text);
            const std::string got(text);
            if (got != "Fehler" && !got.empty() &&
                (got.size() != 4 || TagOf(static_cast<unsigned char>(got[0])) != 1 ||
                 TagOf(static_cast<unsigned char>(got[3])) != 1)) {
                ++wrongBytes;
            }
        }
    });
    threads.emplace_back([&] {  // strings
        while (!stop) {
            char text[9] = "        ";
            const int32_t n = IX_READSTRING(0, text);
            for (int32_t i = 0; i < n; ++i) {
                if (TagOf(static_cast<unsigned char>(text[i])) != 1) {
                    ++wrongBytes;
                }
            }
        }
    });

    std::this_thread::sleep_for(kRunFor);
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_GT(opens.load(), 0);
    EXPECT_EQ(failedOpens.load(), 0);
    EXPECT_EQ(wrongBytes.load(), 0);
    EXPECT_EQ(badResults.load(), 0);
    EXPECT_GT(besideStream.bytes, 0);
    EXPECT_EQ(besideStream.foreign, 0);
    EXPECT_EQ(besideStream.gaps, 0);
}

// The stopwatch read while other threads restart it: a reading never lies before the start
// it is taken from (never negative, never the 49-day wrap of a tiny negative difference).
TEST_F(Threads, StopwatchReadWhileRestartedIsNeverNegative) {
    std::atomic<bool> stop{false};
    std::atomic<long> negative{0}, reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                TIMEINIT();
            }
        });
        threads.emplace_back([&] {
            while (!stop) {
                if (TIMEREAD() < 0 || TIME() > 1e6) {
                    ++negative;
                }
                ++reads;
            }
        });
    }
    std::this_thread::sleep_for(kRunFor);
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(negative.load(), 0) << "of " << reads.load() << " readings";
}

// The single port, the slots, the timing calls and the box and keyboard calls from threads of
// their own at once.
TEST_F(Threads, SinglePortSlotsTimingAndBoxCallsTogether) {
    Device single(3, 3);
    Device slot(4, 4);
    ASSERT_EQ(OPENCOM("COM3:9600,N,8,1"), 1) << ErrorText();
    ASSERT_NE(IX_OPENCOM(2, "COM4:9600,N,8,1"), 0) << ErrorText();
    single.Start();
    slot.Start();

    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0};
    Stream slotStream(4);
    std::vector<std::thread> threads;
    threads.emplace_back(ReadSlot, 2, std::ref(slotStream), std::cref(stop));
    threads.emplace_back([&] {  // the single port's reads
        while (!stop) {
            const int32_t b = READBYTE();
            if (b < -1 || b > 255 || (b >= 0 && TagOf(b) != 3)) {
                ++wrong;
            }
            char text[16];
            STRREAD(text);
            char buffer[5] = "    ";
            const int32_t n = READSTRING(buffer);
            for (int32_t i = 0; i < n; ++i) {
                if (TagOf(static_cast<unsigned char>(buffer[i])) != 3) {
                    ++wrong;
                }
            }
        }
    });
    threads.emplace_back([&] {  // the single port closed and opened again
        while (!stop) {
            std::this_thread::sleep_for(20ms);
            CLOSECOM();
            if (OPENCOM("COM3:9600,N,8,1") != 1 || GETCOM() == 0) {
                ++wrong;
            }
            FLUSHIN();
            TIMEOUT(30);
        }
    });
    threads.emplace_back([&] {  // the stopwatch and the busy wait
        while (!stop) {
            TIMEINIT();
            DELAY(1);
            if (TIME() < 0.0 || TIMEREAD() < 0) {
                ++wrong;
            }
        }
    });
    threads.emplace_back([&] {  // boxes in simulation mode, the keyboard, the version
        while (!stop) {
            const int32_t in = AIN(1);
            if (GETHARD() == 0 && (in < 0 || in > 254)) {
                ++wrong;
            }
            KBHIT();
            KBRESET();
            if (VERSION(0) != 122) {
                ++wrong;
            }
        }
    });
    threads.emplace_back([&] {  // a failing open: the reason is this thread's own
        while (!stop) {
            if (IX_OPENCOM(5, "COM9:9600,N,8,1") != 0 ||
                ErrorText().find("COM9") == std::string::npos) {
                ++wrong;
            }
        }
    });

    std::this_thread::sleep_for(kRunFor);
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(slotStream.bytes, 0);
    EXPECT_EQ(slotStream.foreign, 0);
    EXPECT_EQ(slotStream.gaps, 0);
}

// Closing the single port ends a read that another thread waits in, as a time-out.
TEST_F(Threads, ClosingTheSinglePortEndsAReadOfAnotherThread) {
    Device silent(5, 5);
    ASSERT_EQ(OPENCOM("COM5:9600,N,8,1"), 1) << ErrorText();
    ASSERT_NE(TIMEOUT(600000), -1);
    std::promise<pid_t> tid;
    auto read = std::async(std::launch::async, [&] {
        tid.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        return READBYTE();
    });
    ASSERT_TRUE(WaitUntilPolling(tid.get_future().get()));
    CLOSECOM();
    ASSERT_EQ(read.wait_for(kGiveUp), std::future_status::ready);
    EXPECT_EQ(read.get(), -1);
    EXPECT_EQ(GETCOM(), 0);
    EXPECT_TRUE(silent.Free());
    EXPECT_EQ(OPENCOM("COM5:9600,N,8,1"), 1);  // the device is free again
    EXPECT_EQ(TIMEOUT(100), 600000);
}

}  // namespace
