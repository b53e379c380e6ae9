// tessaro-sim: a multimeter on a pseudo-terminal. It prints the path of the slave side (and can
// link a fixed path to it), then sends the meter's frames at its pace: today's meter a 14-byte
// display frame per period, one byte every 4.17 ms (ten bits at 2400 baud); another meter
// (--meter) its protocol's frames at its baud rate and framing, set on the pseudo-terminal as
// on a real line, and where the meter is polled, one frame in answer to each request. While no
// program has the slave open, the frames go nowhere, as on a cable nobody listens to; a reader
// that closes and opens the port again gets the frames sent from then on. It can also be
// unplugged for a while: the link goes and the pseudo-terminal closes (its reader sees the
// hang-up of a pulled cable), then a new pseudo-terminal comes under the same link.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MeterOption.h"
#include "app/StopSignals.h"
#include "reader/protocols/Registry.h"
#include "tools/sim/FrameSource.h"

namespace {

// One character on the line: start bit, data bits, parity bit and stop bits at the baud rate;
// 4166667 ns (10 bits at 2400 baud) for today's meter.
long CharacterNanos(const tessaro::protocols::SerialSettings& s) {
    const double bits = 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
    return std::lround(bits * 1e9 / s.baud);
}

// The pseudo-terminal's line as the meter's: speed, data bits, parity and stop bits, raw.
bool LineSettings(const tessaro::protocols::SerialSettings& s, termios& tio) {
    cfmakeraw(&tio);
    speed_t speed = 0;
    switch (s.baud) {
        case 600:
            speed = B600;
            break;
        case 1200:
            speed = B1200;
            break;
        case 2400:
            speed = B2400;
            break;
        case 4800:
            speed = B4800;
            break;
        case 9600:
            speed = B9600;
            break;
        case 19200:
            speed = B19200;
            break;
        default:
            return false;
    }
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= (s.dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (s.parity == 'O')
        tio.c_cflag |= PARENB | PARODD;
    else if (s.parity == 'E')
        tio.c_cflag |= PARENB;
    if (s.stopBits > 1)
        tio.c_cflag |= CSTOPB;
    return true;
}

timespec Add(timespec t, long nanos) {
    t.tv_nsec += nanos;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

double Seconds(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

// Sleeps until the deadline; false when a stop signal came first.
bool SleepUntil(const timespec& deadline) {
    while (!tessaro::StopRequested()) {
        int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc == 0)
            return true;
        if (rc != EINTR)
            return false;
    }
    return false;
}

// Sends one byte if a reader has the slave open (no hang-up on the master); whatever the reader
// sends meanwhile is read and dropped (a meter busy sending ignores requests), so it can never
// block.
void SendByte(int master, std::uint8_t byte) {
    pollfd p{master, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 0) < 0)
        return;
    if (p.revents & POLLHUP)
        return;
    if (p.revents & POLLIN) {
        char sink[256];
        while (read(master, sink, sizeof sink) > 0) {
        }
    }
    if (p.revents & POLLOUT) {
        ssize_t n = write(master, &byte, 1);
        (void)n;  // EAGAIN (nobody reads) or EIO (the reader just closed): the byte is lost
    }
}

// Waits for the reader's request (the bytes of `request` in a row, anything else between them
// ignored); false when a stop signal came first, or when `plugged` (asked between two looks)
// says the cable was pulled. While no reader has the slave open the master reports a hang-up:
// then it looks again a little later.
bool AwaitRequest(int master, const std::string& request, const std::function<bool()>& plugged) {
    std::size_t matched = 0;
    while (!tessaro::StopRequested() && plugged()) {
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        if ((p.revents & POLLIN) == 0) {
            timespec pause{0, 20000000L};
            nanosleep(&pause, nullptr);
            continue;
        }
        char got[64];
        ssize_t n = read(master, got, sizeof got);
        for (ssize_t i = 0; i < n; ++i) {
            matched = got[i] == request[matched] ? matched + 1 : (got[i] == request[0] ? 1 : 0);
            if (matched == request.size())
                return true;
        }
    }
    return false;
}

// A number of seconds >= 0, fractions allowed ("1.5").
tessaro::cli::Take SecondsValue(double& into) {
    return [&into](const std::vector<std::string>& values) {
        const std::string& text = values.at(0);
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        if (errno != 0 || end == text.c_str() || *end != '\0' || !(value >= 0) || value > 1e9)
            return "takes a number of seconds >= 0, not '" + text + "'";
        into = value;
        return std::string();
    };
}

// The simulator's end of the cable: the master side of a pseudo-terminal at the meter's line
// settings, and the link to its slave when one was asked for.
struct Plug {
    std::string link;
    termios line{};
    int master = -1;
    std::string slavePath;

    // A new pseudo-terminal, linked; false with a message on standard error.
    bool PlugIn() {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, &line, nullptr) != 0) {
            std::fprintf(stderr, "tessaro-sim: cannot open a pseudo-terminal: %s\n",
                         std::strerror(errno));
            return false;
        }
        slavePath = ttyname(slave) != nullptr ? ttyname(slave) : "";
        // The simulator keeps only the master: the slave is the reader's.
        close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        if (link.empty())
            return true;
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "tessaro-sim: %s exists and is not a symbolic link\n",
                         link.c_str());
            return false;
        }
        std::string temporary = link + ".tmp" + std::to_string(getpid());
        unlink(temporary.c_str());
        if (symlink(slavePath.c_str(), temporary.c_str()) != 0 ||
            rename(temporary.c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "tessaro-sim: cannot link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            unlink(temporary.c_str());
            return false;
        }
        return true;
    }

    // Removes the link (when it still leads to this slave) and closes the master: a reader of
    // the slave sees a hang-up, as when the cable is pulled.
    void Unplug() {
        if (!link.empty()) {
            char target[4096];
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath)
                unlink(link.c_str());
        }
        if (master >= 0)
            close(master);
        master = -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    namespace cli = tessaro::cli;
    using Mode = tessaro::sim::Options::Mode;
    tessaro::sim::Options options;
    Plug plug;
    std::string& link = plug.link;
    options.meter = std::string(tessaro::protocols::kDefaultMeter);
    long periodMs = 300;
    long frameLimit = -1;
    double unplugAfter = -1;  // seconds after the start; -1: never
    double replugAfter = -1;  // seconds after the unplug; -1: stays unplugged
    auto mode = [&options](Mode m, std::string* lcd = nullptr) -> cli::Take {
        return [&options, m, lcd](const std::vector<std::string>& values) {
            options.mode = m;
            if (lcd != nullptr)
                *lcd = values.at(0);
            return std::string();
        };
    };
    const cli::Command command{
        .program = "tessaro-sim",
        .about =
            "Simulates the multimeter on a pseudo-terminal and prints the path of its slave "
            "side.\nPoint Tessaro at it with KORDEL_COM1=<path>.",
        .options =
            {
                {.name = "link",
                 .values = {"PATH"},
                 .help = "also make PATH a symbolic link to the slave side (an existing\n"
                         "link is replaced; removed again at exit)",
                 .take = cli::Text(link)},
                {.name = "display",
                 .values = {"LCD"},
                 .help = "a fixed display: an optional -, four digits (0-9, _ blank, L) and\n"
                         "a . between two digits where a decimal point is lit: -1.234, _0L._;\n"
                         "with another --meter the text it shows (-1.234, 00.042) or OL",
                 .take = mode(Mode::Fixed, &options.display.lcd)},
                {.name = "symbols",
                 .values = {"\"S ...\""},
                 .help = "what is lit beside the digits of --display: prefixes k n u M m,\n"
                         "units V A Ohm F Hz %, annunciators AC DC delta; e.g. \"m V DC\";\n"
                         "another --meter also has the units degC degF dBm hFE and the\n"
                         "annunciators AUTO MANU HOLD REL MIN MAX PMIN PMAX DIODE BEEP LOWBAT\n"
                         "APO LPF, as far as its protocol carries them",
                 .take = cli::Text(options.display.symbols)},
                {.name = "demo",
                 .help = "a slowly changing value, 0.500 to 4.500 V DC (the default)",
                 .take = mode(Mode::Demo)},
                {.name = "silent",
                 .help = "send nothing, like a meter switched off",
                 .take = mode(Mode::Silent)},
                {.name = "noise",
                 .values = {"N"},
                 .help = "after every N-th frame, send 1 to 5 random bytes",
                 .take = cli::WholeNumber(options.noiseEvery, 0)},
                {.name = "cut",
                 .values = {"N"},
                 .help = "cut every N-th frame off after 1 to 13 bytes",
                 .take = cli::WholeNumber(options.cutEvery, 0)},
                {.name = "period",
                 .values = {"MS"},
                 .help = "one frame every MS milliseconds, 60 or more (default 300)",
                 .take = cli::WholeNumber(periodMs, 60)},
                {.name = "frames",
                 .values = {"N"},
                 .help = "exit after N frames (default: run until SIGINT or SIGTERM)",
                 .take = cli::WholeNumber(frameLimit, 1)},
                {.name = "seed",
                 .values = {"N"},
                 .help = "seed of the noise and cut lengths (default 1)",
                 .take = cli::WholeNumber(options.seed, 0)},
                tessaro::MeterOption(options.meter),
                {.name = "unplug-after",
                 .values = {"S"},
                 .help = "S seconds after the start, unplug the meter: remove the link and\n"
                         "close the pseudo-terminal (its reader sees a hang-up)",
                 .take = SecondsValue(unplugAfter)},
                {.name = "replug-after",
                 .values = {"S"},
                 .help = "S seconds after the unplug, plug it in again: a new pseudo-terminal\n"
                         "under the same link, its path printed on a line of its own",
                 .take = SecondsValue(replugAfter)},
            },
        .notes =
            "--display, --demo and --silent choose what is sent; the last one given counts.\n"
            "A meter that is polled (ascii-d, ascii-d-600) answers each \"D\" with one\n"
            "frame instead of sending one per period; --frames then counts the answers.\n"
            "Fractions of seconds are allowed: --unplug-after 1.5.",
    };
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    if (replugAfter >= 0 && unplugAfter < 0)
        return cli::UsageError(command, "--replug-after needs --unplug-after");

    std::unique_ptr<tessaro::sim::FrameSource> source;
    try {
        source = std::make_unique<tessaro::sim::FrameSource>(options);
    } catch (const std::invalid_argument& e) {
        return cli::UsageError(command, e.what());
    }

    // Today's meter's line, or the protocol's: the reader that opens the slave sets the same.
    const auto* protocol = source->Protocol();
    const tessaro::protocols::SerialSettings line =
        protocol != nullptr ? protocol->Settings() : tessaro::protocols::SerialSettings{};
    const long byteNanos = CharacterNanos(line);
    if (!LineSettings(line, plug.line))
        return cli::UsageError(
            command, "no pseudo-terminal speed for " + std::to_string(line.baud) + " baud");
    if (!plug.PlugIn()) {
        plug.Unplug();
        return 1;
    }

    // SIGINT and SIGTERM end the frames (a sleep returns early); a hang-up of the terminal that
    // started the simulator in the background does not.
    tessaro::InstallStopSignals({});
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", plug.slavePath.c_str());
    std::fflush(stdout);

    const bool polled = protocol != nullptr && protocol->Poll().has_value();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Unplugged and plugged in again at their times, looked at before every byte (and between
    // the looks for a request); meanwhile the frames go on being made at their pace and go
    // nowhere.
    bool unplugged = false, replugged = false, failed = false;
    auto followThePlug = [&] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = Seconds(start, now);
        if (!unplugged && unplugAfter >= 0 && elapsed >= unplugAfter) {
            unplugged = true;
            plug.Unplug();
        }
        if (unplugged && !replugged && replugAfter >= 0 && elapsed >= unplugAfter + replugAfter) {
            replugged = true;
            if (!plug.PlugIn()) {
                failed = true;
                return false;
            }
            std::printf("%s\n", plug.slavePath.c_str());
            std::fflush(stdout);
        }
        return plug.master >= 0;
    };
    for (long index = 0; !tessaro::StopRequested() && (frameLimit < 0 || index < frameLimit);
         ++index) {
        timespec slot = Add(start, 0);
        if (polled) {
            // A silent meter does not answer either; an unplugged one waits to be plugged in.
            while (!tessaro::StopRequested() && !failed && !followThePlug()) {
                timespec pause{0, 20000000L};
                nanosleep(&pause, nullptr);
            }
            if (failed || tessaro::StopRequested())
                break;
            if (!AwaitRequest(plug.master, protocol->Poll()->request, followThePlug)) {
                if (failed || tessaro::StopRequested())
                    break;
                --index;  // pulled while waiting: this answer is still to come
                continue;
            }
            clock_gettime(CLOCK_MONOTONIC, &slot);
        } else {
            long long offset = static_cast<long long>(index) * periodMs * 1000000LL;
            slot.tv_sec += static_cast<time_t>(offset / 1000000000LL);
            slot = Add(slot, static_cast<long>(offset % 1000000000LL));
        }
        auto bytes = source->Next(index, Seconds(start, slot));
        timespec deadline = slot;
        for (std::uint8_t byte : bytes) {
            if (!SleepUntil(deadline))
                break;
            followThePlug();
            if (failed)
                break;
            if (plug.master >= 0)
                SendByte(plug.master, byte);
            deadline = Add(deadline, byteNanos);
        }
        if (failed)
            break;
        // A frame slot without bytes (a silent meter) is waited out too, so that the loop keeps
        // the meter's pace instead of running through the slots at once.
        if (bytes.empty() && !polled && !SleepUntil(slot))
            break;
        if (bytes.empty())
            followThePlug();
        if (!tessaro::StopRequested() && index + 1 == frameLimit)
            SleepUntil(deadline);
    }
    // Let the last bytes reach a reader before the pseudo-terminal goes away.
    if (!tessaro::StopRequested()) {
        timespec linger{};
        clock_gettime(CLOCK_MONOTONIC, &linger);
        SleepUntil(Add(linger, 200000000L));
    }

    plug.Unplug();
    return failed ? 1 : 0;
}
