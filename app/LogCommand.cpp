// tessaro-cli log: one data-logger series without a window, as START and the next live pass
// run it, printed line by line (form/LogSeries.h).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/ConsoleView.h"
#include "app/KordelLibrary.h"
#include "app/MeterSeries.h"
#include "app/StopSignals.h"
#include "form/LogSeries.h"
#include "reader/NumberText.h"
#ifndef _WIN32
#include "ports/HidPort.h"
#endif

namespace tessaro {

int RunLog(int argc, char** argv) {
    LogOptions options;
#ifdef _WIN32
    MeterList meters;
#else
    MeterList meters(true);  // HIDn: a USB HID cable (ports/HidPort.h)
#endif
    if (auto status = cli::Parse(LogCommandLine(options, meters), argc, argv))
        return *status;
    SettleMeters(meters, options.port, options.device, options.meter, options.cook, options.cookA,
                 options.cookB);
    if (meters.Size() > 1) {
        // One clock for every meter: a sample per frame has no common tick.
        if (!(LeadingNumber(options.dt) > 0))
            return cli::UsageError(LogCommandLine(options, meters),
                                   "with several meters --dt takes a number of seconds above 0, "
                                   "not '" +
                                       options.dt + "'");
        if (options.csv == "-")
            return cli::UsageError(LogCommandLine(options, meters),
                                   "with several meters --csv names the folder of their journals, "
                                   "not standard output");
        std::string why;
        if (!meters.MapDevices(why)) {
            std::fprintf(stderr, "tessaro-cli log: %s\n", why.c_str());
            return 1;
        }
    } else if (!MapPortToDevice(options.port, options.device)) {
        std::fprintf(stderr, "tessaro-cli log: cannot map %s to %s: %s\n", options.port.c_str(),
                     options.device.c_str(), std::strerror(errno));
        return 1;
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    for (const auto& meter : meters.Meters())
        if (!meter.device.empty())
            kordel.MappedByProgram(meter.port);
    ConsoleView view;  // raises no handlers of its own: the series' engine does that
    ConsolePump pump;
    ConsoleClipboard clipboard;
    view.pump = &pump;

    // The first stop signal acts like STOP; a second ends the program during a long wait.
    InstallStopSignals({.hangUp = true, .secondEndsProgram = true});
#ifdef SIGPIPE
    // A reader of the output that goes away (| head -1) is a write error (EPIPE) that ends the
    // series with the port closed, not a signal that kills the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (meters.Size() > 1)
        return LogMeters(options, meters, kordel, stdout, stderr);
#ifdef _WIN32
    return RunLogSeries(options, view, pump, kordel, clipboard, stdout, stderr, StopRequested);
#else
    // HIDn, or a COM port mapped to HIDn, reads through that USB HID cable.
    ports::CableOrSerialKordel port(kordel, ports::MachineHidCables());
    return RunLogSeries(options, view, pump, port, clipboard, stdout, stderr, StopRequested);
#endif
}

}  // namespace tessaro
