// tessaro-cli read: the window's live loop on the console (app/ReadMeter.h).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/KordelLibrary.h"
#include "app/MeterRunner.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"
#ifndef _WIN32
#include "ports/HidPort.h"
#endif

namespace tessaro {
namespace {

// Reads every meter of the list on a thread of its own, each as one meter is read, its lines
// starting with its name. Returns 1 when a port did not open (or the output could not be
// written), else 3 when, with a count, a meter sent no frame at all, else 0.
int ReadMeters(const ReadOptions& common, const MeterList& meters, KordelLibrary& kordel) {
    const std::vector<int> statuses = RunPerMeter(
        meters, kordel, SlotPorts(kordel),
        [&common](std::size_t, const MeterSpec& meter, KordelFunctions& port) {
            ReadOptions options = common;
            options.port = meter.port;
            options.device = meter.device;
            options.meter = meter.meter;
            options.cook = meter.cook;
            options.cookA = meter.cookA;
            options.cookB = meter.cookB;
            options.name = meter.name;
#ifdef _WIN32
            return ReadMeter(options, port, stdout, stderr);
#else
            // HIDn, or a COM port mapped to HIDn, reads through that USB HID cable.
            ports::CableOrSerialKordel cableOrPort(port, ports::MachineHidCables());
            return ReadMeter(options, cableOrPort, stdout, stderr);
#endif
        },
        [](std::size_t, const MeterSpec& meter, const std::string& why) {
            std::fprintf(stderr, "%s: %s\n", meter.name.c_str(), why.c_str());
            return static_cast<int>(kReadFailed);
        });
    int status = kReadDone;
    for (int s : statuses) {
        if (s == kReadFailed)
            return kReadFailed;
        if (s == kReadNoFrame)
            status = kReadNoFrame;
    }
    return status;
}

}  // namespace

int RunRead(int argc, char** argv) {
    ReadOptions options;
    MeterList meters(true);
    if (auto status = cli::Parse(ReadCommandLine(options, meters), argc, argv))
        return *status;
    SettleMeters(meters, options.port, options.device, options.meter, options.cook, options.cookA,
                 options.cookB);
    if (meters.Size() > 1) {
        std::string why;
        if (!meters.MapDevices(why)) {
            std::fprintf(stderr, "tessaro-cli read: %s\n", why.c_str());
            return kReadFailed;
        }
    } else if (!MapPortToDevice(options.port, options.device)) {
        std::fprintf(stderr, "tessaro-cli read: cannot map %s to %s: %s\n", options.port.c_str(),
                     options.device.c_str(), std::strerror(errno));
        return kReadFailed;
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    for (const auto& meter : meters.Meters())
        if (!meter.device.empty())
            kordel.MappedByProgram(meter.port);
    InstallStopSignals({.hangUp = true});
#ifdef SIGPIPE
    // A reader of the output that goes away (| head -1) is a write error (EPIPE) to be handled
    // like a stop, not a signal that ends the program with the port open.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (meters.Size() > 1)
        return ReadMeters(options, meters, kordel);
#ifdef _WIN32
    return ReadMeter(options, kordel, stdout, stderr);
#else
    // HIDn, or a COM port mapped to HIDn, reads through that USB HID cable.
    ports::CableOrSerialKordel port(kordel, ports::MachineHidCables());
    return ReadMeter(options, port, stdout, stderr);
#endif
}

}  // namespace tessaro
