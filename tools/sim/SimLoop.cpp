#include "tools/sim/SimLoop.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/StopSignals.h"

namespace tessaro::sim {
namespace {

constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::max();
// A polled meter whose master hangs up (nobody has the slave open) is looked at again after this.
constexpr std::int64_t kLookAgainNs = 20000000;
// After the last frame, the time its bytes get to reach a reader before the terminal goes.
constexpr std::int64_t kLingerNs = 200000000;
// The poll events of a master that was not looked at yet.
constexpr short kUnknown = -1;

std::int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::int64_t Nanos(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

class Loop {
  public:
    Loop(std::vector<SimMeter>& meters, const LoopSettings& settings)
        : meters_(meters), s_(settings), start_(Now()) {
        if (s_.unplugAfter >= 0) {
            unplugAt_ = start_ + Nanos(s_.unplugAfter);
            if (s_.replugAfter >= 0)
                replugAt_ = unplugAt_ + Nanos(s_.replugAfter);
        }
        for (auto& m : meters_) {
            if (s_.request)
                continue;  // a polled meter waits for its first request
            Begin(m, start_);
        }
    }

    int Run() {
        while (!StopRequested() && !failed_) {
            const std::int64_t now = Now();
            bool busy = false;
            for (auto& m : meters_) {
                FollowThePlug(m, now);
                busy = busy || !m.done;
            }
            if (failed_ || !busy)
                break;
            SendDue(now);
            if (std::all_of(meters_.begin(), meters_.end(),
                            [](const SimMeter& m) { return m.done; }))
                break;
            Wait();
        }
        if (!StopRequested() && !failed_) {
            // Let the last bytes reach a reader before the pseudo-terminal goes away.
            const std::int64_t until = Now() + kLingerNs;
            for (std::int64_t left = kLingerNs; left > 0 && !StopRequested(); left = until - Now())
                Sleep(left);
        }
        for (auto& m : meters_)
            m.plug.Unplug();
        return failed_ ? 1 : 0;
    }

  private:
    // The frame of m.index, its first byte due at `slot`.
    void Begin(SimMeter& m, std::int64_t slot) {
        m.bytes = m.source->Next(m.index, static_cast<double>(slot - start_) / 1e9);
        m.sent = 0;
        m.due = slot;
    }

    // The frame is over: the next one, or the end after the last.
    void FrameOver(SimMeter& m) {
        ++m.index;
        m.answering = false;
        m.matched = 0;
        if (s_.frameLimit >= 0 && m.index >= s_.frameLimit) {
            m.done = true;
            return;
        }
        if (!s_.request)
            Begin(m, start_ + m.index * s_.periodNs);
    }

    void FollowThePlug(SimMeter& m, std::int64_t now) {
        if (!m.unplugs)
            return;
        if (!m.unplugged && now >= unplugAt_) {
            m.unplugged = true;
            m.plug.Unplug();
        }
        if (m.unplugged && !m.replugged && now >= replugAt_) {
            m.replugged = true;
            if (!m.plug.PlugIn()) {
                failed_ = true;
                return;
            }
            std::printf("%s\n", m.plug.slavePath.c_str());
            std::fflush(stdout);
        }
    }

    bool Sending(const SimMeter& m) const { return !m.done && (!s_.request || m.answering); }

    // Every byte that is due goes out (or is lost: nobody has the slave open, or its buffer is
    // full); whatever a reader sent to a sending meter is read and dropped (a meter busy sending
    // ignores requests), so that nothing ever blocks.
    void SendDue(std::int64_t now) {
        fds_.clear();
        owners_.clear();
        for (std::size_t i = 0; i < meters_.size(); ++i) {
            const SimMeter& m = meters_[i];
            if (Sending(m) && m.due <= now && m.sent < m.bytes.size() && m.plug.master >= 0) {
                fds_.push_back({m.plug.master, POLLIN | POLLOUT, 0});
                owners_.push_back(i);
            }
        }
        if (!fds_.empty() && poll(fds_.data(), fds_.size(), 0) < 0)
            for (auto& p : fds_)
                p.revents = kUnknown;
        std::size_t polled = 0;
        for (std::size_t i = 0; i < meters_.size(); ++i) {
            SimMeter& m = meters_[i];
            short revents = kUnknown;
            if (polled < owners_.size() && owners_[polled] == i)
                revents = fds_[polled++].revents;
            while (Sending(m) && m.due <= now) {
                if (m.sent == m.bytes.size()) {
                    FrameOver(m);
                    continue;
                }
                // The bytes due now go out in one write; after the last, the frame is over
                // once that byte has had its time on the line.
                std::size_t end = m.sent;
                std::int64_t due = m.due;
                while (end < m.bytes.size() && due <= now) {
                    ++end;
                    due += s_.byteNs;
                }
                Send(m, revents, end);
                m.sent = end;
                m.due = due;
            }
        }
    }

    void Send(SimMeter& m, short& revents, std::size_t end) {
        if (m.plug.master < 0)
            return;
        if (revents == kUnknown) {
            pollfd p{m.plug.master, POLLIN | POLLOUT, 0};
            revents = poll(&p, 1, 0) < 0 ? POLLHUP : p.revents;
        }
        if ((revents & POLLHUP) != 0)
            return;
        if ((revents & POLLIN) != 0) {
            char sink[256];
            while (read(m.plug.master, sink, sizeof sink) > 0) {
            }
        }
        if ((revents & POLLOUT) != 0) {
            ssize_t n = write(m.plug.master, m.bytes.data() + m.sent, end - m.sent);
            (void)n;  // EAGAIN (nobody reads) or EIO (the reader just closed): the bytes are lost
        }
    }

    // Sleeps until the next due byte, plug event or look at a master, or until a polled meter's
    // master has bytes, or a stop signal came.
    void Wait() {
        const std::int64_t now = Now();
        std::int64_t next = kNoTime;
        fds_.clear();
        owners_.clear();
        for (std::size_t i = 0; i < meters_.size(); ++i) {
            SimMeter& m = meters_[i];
            if (m.unplugs && !m.unplugged)
                next = std::min(next, unplugAt_);
            if (m.unplugs && m.unplugged && !m.replugged && replugAt_ != kNoTime)
                next = std::min(next, replugAt_);
            if (m.done)
                continue;
            if (Sending(m)) {
                next = std::min(next, m.due);
            } else if (m.plug.master >= 0 && m.lookAgain <= now) {
                fds_.push_back({m.plug.master, POLLIN, 0});
                owners_.push_back(i);
            } else if (m.plug.master >= 0) {
                next = std::min(next, m.lookAgain);
            }
        }
        const int stopFd = StopSignalFd();
        if (stopFd >= 0)
            fds_.push_back({stopFd, POLLIN, 0});
        std::int64_t waitNs = next == kNoTime ? -1 : std::max<std::int64_t>(0, next - now);
        if (stopFd < 0 && (waitNs < 0 || waitNs > 100000000))
            waitNs = 100000000;  // no pipe to wake on: look at the stop request now and then
        timespec timeout{static_cast<time_t>(waitNs / 1000000000LL),
                         static_cast<long>(waitNs % 1000000000LL)};
        const int ready = ppoll(fds_.data(), fds_.size(), waitNs < 0 ? nullptr : &timeout, nullptr);
        if (ready <= 0)
            return;
        const std::int64_t woke = Now();
        for (std::size_t k = 0; k < owners_.size(); ++k)
            Listen(meters_[owners_[k]], fds_[k].revents, woke);
    }

    // A polled meter's master: the reader's request, or a hang-up (nobody has the slave open).
    void Listen(SimMeter& m, short revents, std::int64_t now) {
        if ((revents & POLLIN) == 0) {
            if ((revents & (POLLHUP | POLLERR)) != 0)
                m.lookAgain = now + kLookAgainNs;
            return;
        }
        char got[64];
        const ssize_t n = read(m.plug.master, got, sizeof got);
        const std::string& request = *s_.request;
        for (ssize_t i = 0; i < n && !m.answering; ++i) {
            m.matched = got[i] == request[m.matched] ? m.matched + 1 : got[i] == request[0] ? 1 : 0;
            if (m.matched == request.size()) {
                m.answering = true;
                Begin(m, now);
            }
        }
    }

    static void Sleep(std::int64_t ns) {
        const int stopFd = StopSignalFd();
        pollfd p{stopFd, POLLIN, 0};
        timespec timeout{static_cast<time_t>(ns / 1000000000LL),
                         static_cast<long>(ns % 1000000000LL)};
        ppoll(&p, stopFd >= 0 ? 1 : 0, &timeout, nullptr);
    }

    std::vector<SimMeter>& meters_;
    const LoopSettings& s_;
    const std::int64_t start_;
    std::int64_t unplugAt_ = kNoTime;
    std::int64_t replugAt_ = kNoTime;
    bool failed_ = false;
    std::vector<pollfd> fds_;
    std::vector<std::size_t> owners_;
};

}  // namespace

int RunMeters(std::vector<SimMeter>& meters, const LoopSettings& settings) {
    return Loop(meters, settings).Run();
}

}  // namespace tessaro::sim
