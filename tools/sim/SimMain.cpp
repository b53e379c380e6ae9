// tessaro-sim: a multimeter on a pseudo-terminal. It prints the path of the slave side (and can
// link a fixed path to it), then sends the meter's frames at its pace: today's meter a 14-byte
// display frame per period, one byte every 4.17 ms (ten bits at 2400 baud); another meter
// (--meter) its protocol's frames at its baud rate and framing, set on the pseudo-terminal as
// on a real line, and where the meter is polled, one frame in answer to each request. While no
// program has the slave open, the frames go nowhere, as on a cable nobody listens to; a reader
// that closes and opens the port again gets the frames sent from then on. It can also be
// unplugged for a while: the link goes and the pseudo-terminal closes (its reader sees the
// hang-up of a pulled cable), then a new pseudo-terminal comes under the same link. With
// --count it plays many meters at once, each on its own pseudo-terminal, all from one loop.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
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
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MeterOption.h"
#include "app/StopSignals.h"
#include "reader/protocols/Registry.h"
#include "tools/sim/FrameSource.h"
#include "tools/sim/SimLoop.h"

namespace {

// One character on the line: start bit, data bits, parity bit and stop bits at the baud rate;
// 4166667 ns (10 bits at 2400 baud) for today's meter.
long CharacterNanos(const tessaro::protocols::SerialSettings& s) {
    return std::lround(s.CharacterBits() * 1e9 / s.baud);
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

// What meter k (1-based) of several shows without --display: the number k in volts DC, in
// the first form the meter's display takes ("1.000", "12.00", "100.0"). Throws
// std::invalid_argument when the meter cannot show it.
std::unique_ptr<tessaro::sim::FrameSource> NumberedSource(tessaro::sim::Options options, long k) {
    options.mode = tessaro::sim::Options::Mode::Fixed;
    if (options.display.symbols.empty())
        options.display.symbols = "V DC";
    std::string why;
    for (const char* form :
         {"%.3f", "%.4f", "%06.3f", "%06.4f", "%.2f", "%05.2f", "%.1f", "%04.1f", "%.0f"}) {
        char text[48];
        std::snprintf(text, sizeof text, form, static_cast<double>(k));
        options.display.lcd = text;
        try {
            return std::make_unique<tessaro::sim::FrameSource>(options);
        } catch (const std::invalid_argument& e) {
            if (why.empty())
                why = e.what();
        }
    }
    throw std::invalid_argument("meter " + options.meter + " cannot show the number " +
                                std::to_string(k) + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
    namespace cli = tessaro::cli;
    using Mode = tessaro::sim::Options::Mode;
    tessaro::sim::Options options;
    std::string link;
    std::string linkDir;
    long count = 1;
    bool countGiven = false;
    bool modeGiven = false;
    std::set<long> unplugMeters;
    options.meter = std::string(tessaro::protocols::kDefaultMeter);
    long periodMs = 300;
    long frameLimit = -1;
    double unplugAfter = -1;  // seconds after the start; -1: never
    double replugAfter = -1;  // seconds after the unplug; -1: stays unplugged
    auto mode = [&options, &modeGiven](Mode m, std::string* lcd = nullptr) -> cli::Take {
        return [&options, &modeGiven, m, lcd](const std::vector<std::string>& values) {
            options.mode = m;
            modeGiven = true;
            if (lcd != nullptr)
                *lcd = values.at(0);
            return std::string();
        };
    };
    long unplugMeter = 0;
    const cli::Command command{
        .program = "tessaro-sim",
        .about =
            "Simulates the multimeter on a pseudo-terminal and prints the path of its slave "
            "side.\nPoint Tessaro at it with KORDEL_COM1=<path>. With --count, simulates N "
            "meters\nat once, each on its own pseudo-terminal, and prints their paths in order.",
        .options =
            {
                {.name = "link",
                 .values = {"PATH"},
                 .help = "also make PATH a symbolic link to the slave side (an existing\n"
                         "link is replaced; removed again at exit)",
                 .take = cli::Text(link)},
                {.name = "count",
                 .values = {"N"},
                 .help = "simulate N meters (1 to 1000), each on its own pseudo-terminal;\n"
                         "without --display meter k shows the number k (V DC)",
                 .take =
                     [&count, &countGiven](const std::vector<std::string>& values) {
                         countGiven = true;
                         return cli::WholeNumber(count, 1, 1000)(values);
                     }},
                {.name = "link-dir",
                 .values = {"DIR"},
                 .help = "link the slaves as DIR/meter1 ... DIR/meterN (DIR is made if\n"
                         "missing; the links are removed again at exit)",
                 .take = cli::Text(linkDir)},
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
                 .help = "a slowly changing value, 0.500 to 4.500 V DC (the default of one\n"
                         "meter)",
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
                 .help = "exit after N frames (of every meter; default: run until SIGINT or\n"
                         "SIGTERM)",
                 .take = cli::WholeNumber(frameLimit, 1)},
                {.name = "seed",
                 .values = {"N"},
                 .help = "seed of the noise and cut lengths (default 1; meter k of several\n"
                         "takes N + k - 1)",
                 .take = cli::WholeNumber(options.seed, 0)},
                tessaro::MeterOption(options.meter),
                {.name = "unplug-after",
                 .values = {"S"},
                 .help = "S seconds after the start, unplug the meter: remove the link and\n"
                         "close the pseudo-terminal (its reader sees a hang-up); with\n"
                         "several meters every one, or those of --unplug-meter",
                 .take = SecondsValue(unplugAfter)},
                {.name = "replug-after",
                 .values = {"S"},
                 .help = "S seconds after the unplug, plug it in again: a new pseudo-terminal\n"
                         "under the same link, its path printed on a line of its own",
                 .take = SecondsValue(replugAfter)},
                {.name = "unplug-meter",
                 .values = {"K"},
                 .help = "with --count, unplug meter K alone (given again: each one named)",
                 .take =
                     [&unplugMeter, &unplugMeters](const std::vector<std::string>& values) {
                         std::string why = cli::WholeNumber(unplugMeter, 1)(values);
                         if (why.empty())
                             unplugMeters.insert(unplugMeter);
                         return why;
                     }},
            },
        .notes =
            "--display, --demo and --silent choose what is sent; the last one given counts.\n"
            "A meter that is polled (ascii-d, ascii-d-600) answers each \"D\" with one\n"
            "frame instead of sending one per period; --frames then counts the answers.\n"
            "Fractions of seconds are allowed: --unplug-after 1.5.\n"
            "With --count, every option applies to every meter, and a meter plugged in\n"
            "again prints its new path on a line of its own.",
    };
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    if (replugAfter >= 0 && unplugAfter < 0)
        return cli::UsageError(command, "--replug-after needs --unplug-after");
    if (!unplugMeters.empty() && unplugAfter < 0)
        return cli::UsageError(command, "--unplug-meter needs --unplug-after");
    if (!unplugMeters.empty() && *unplugMeters.rbegin() > count)
        return cli::UsageError(command, "--unplug-meter " + std::to_string(*unplugMeters.rbegin()) +
                                            ": there are " + std::to_string(count) + " meters");
    if (!link.empty() && !linkDir.empty())
        return cli::UsageError(command, "--link and --link-dir exclude each other");
    if (!link.empty() && count > 1)
        return cli::UsageError(command, "--link names one link; use --link-dir with --count");

    // Meter k of several shows k unless a display was chosen; one meter plays the demo.
    const bool numbered = countGiven && !modeGiven;
    std::vector<tessaro::sim::SimMeter> meters(static_cast<std::size_t>(count));
    try {
        for (long k = 1; k <= count; ++k) {
            tessaro::sim::Options own = options;
            own.seed = options.seed + static_cast<unsigned>(k - 1);
            auto& meter = meters[static_cast<std::size_t>(k - 1)];
            meter.source = numbered ? NumberedSource(own, k)
                                    : std::make_unique<tessaro::sim::FrameSource>(own);
            meter.unplugs = unplugAfter >= 0 && (unplugMeters.empty() || unplugMeters.count(k));
        }
    } catch (const std::invalid_argument& e) {
        return cli::UsageError(command, e.what());
    }

    // Today's meter's line, or the protocol's: the reader that opens the slave sets the same.
    const auto* protocol = meters.front().source->Protocol();
    const tessaro::protocols::SerialSettings line =
        protocol != nullptr ? protocol->Settings() : tessaro::protocols::SerialSettings{};
    termios tio{};
    if (!LineSettings(line, tio))
        return cli::UsageError(
            command, "no pseudo-terminal speed for " + std::to_string(line.baud) + " baud");
    if (!linkDir.empty() && mkdir(linkDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "tessaro-sim: cannot make %s: %s\n", linkDir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // A master per meter: room for as many descriptors as the system lets this process have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max &&
        files.rlim_cur < static_cast<rlim_t>(count) + 64) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    for (std::size_t k = 0; k < meters.size(); ++k) {
        auto& plug = meters[k].plug;
        plug.line = tio;
        plug.link = !linkDir.empty() ? linkDir + "/meter" + std::to_string(k + 1) : link;
        if (!plug.PlugIn()) {
            for (auto& m : meters)
                m.plug.Unplug();
            return 1;
        }
    }

    // SIGINT and SIGTERM end the frames (the loop's wait watches their pipe); a hang-up of the
    // terminal that started the simulator in the background does not.
    tessaro::InstallStopSignals({.restartCalls = true});
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    for (const auto& m : meters)
        std::printf("%s\n", m.plug.slavePath.c_str());
    std::fflush(stdout);

    tessaro::sim::LoopSettings settings;
    settings.periodNs = periodMs * 1000000LL;
    settings.byteNs = CharacterNanos(line);
    settings.frameLimit = frameLimit;
    settings.unplugAfter = unplugAfter;
    settings.replugAfter = replugAfter;
    if (protocol != nullptr && protocol->Poll().has_value())
        settings.request = protocol->Poll()->request;
    return tessaro::sim::RunMeters(meters, settings);
}
