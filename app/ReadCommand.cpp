// tessaro-cli read: the window's live loop on the console (app/ReadMeter.h).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/KordelLibrary.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"
#ifndef _WIN32
#include "ports/HidPort.h"
#endif

namespace tessaro {

int RunRead(int argc, char** argv) {
    ReadOptions options;
    MeterList meters(true);
    if (auto status = cli::Parse(ReadCommandLine(options, meters), argc, argv))
        return *status;
    SettleMeters(meters, options.port, options.device, options.meter, options.cook, options.cookA,
                 options.cookB);
    if (meters.Size() > 1) {
        std::fprintf(stderr, "tessaro-cli: reading several meters at once comes next\n");
        return 2;
    }

    if (!MapPortToDevice(options.port, options.device)) {
        std::fprintf(stderr, "tessaro-cli read: cannot map %s to %s: %s\n", options.port.c_str(),
                     options.device.c_str(), std::strerror(errno));
        return kReadFailed;
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    if (!options.device.empty())
        kordel.MappedByProgram(options.port);
    InstallStopSignals({.hangUp = true});
#ifdef SIGPIPE
    // A reader of the output that goes away (| head -1) is a write error (EPIPE) to be handled
    // like a stop, not a signal that ends the program with the port open.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    return ReadMeter(options, kordel, stdout, stderr);
#else
    // HIDn, or a COM port mapped to HIDn, reads through that USB HID cable.
    ports::CableOrSerialKordel port(kordel, ports::MachineHidCables());
    return ReadMeter(options, port, stdout, stderr);
#endif
}

}  // namespace tessaro
