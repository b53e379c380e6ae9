// A pseudo-terminal standing in for a serial cable: the test holds the master side, the code
// under test opens the slave by its path. Every read of the master side is bounded.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace kordel::test {

class PseudoTerminal {
  public:
    // keepSlave: the test holds the slave side open too, so that the master does not report
    // a hang-up before the code under test has opened it.
    explicit PseudoTerminal(bool keepSlave = false) {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
            if (!keepSlave) {
                ::close(slave_);
                slave_ = -1;
            }
        }
    }
    ~PseudoTerminal() {
        CloseMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const char* path() const { return path_.c_str(); }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // The far end goes away, as when the cable is pulled.
    void CloseMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    void Write(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Up to wanted bytes of what the code under test sent, each piece within a second.
    std::string Read(std::size_t wanted) const {
        std::string out;
        while (out.size() < wanted) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 1000) <= 0) {
                break;
            }
            char buf[64];
            const ssize_t n = ::read(master_, buf, std::min(sizeof buf, wanted - out.size()));
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Everything that arrives until the line has been quiet for 200 ms.
    std::string Drain() const {
        std::string out;
        pollfd pfd{master_, POLLIN, 0};
        while (::poll(&pfd, 1, 200) > 0 && (pfd.revents & POLLIN) != 0) {
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
            pfd.revents = 0;
        }
        return out;
    }

    // Whether another opener could take the device as a port now: the library holds an
    // exclusive flock on every port it opens.
    bool Free() const {
        const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace kordel::test
