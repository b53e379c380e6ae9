// tessaro-cli read: the window's live loop on the console (app/ReadMeter.h).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/HidPort.h"
#include "app/KordelLibrary.h"
#include "app/MeterRunner.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"
#ifdef TESSARO_HAVE_HID
#include "reader/protocols/hid/HidCable.h"
#endif

namespace tessaro {
namespace {

#ifdef TESSARO_HAVE_HID
class CableSource : public ByteSource {
  public:
    explicit CableSource(std::unique_ptr<protocols::hid::HidCable> cable)
        : cable_(std::move(cable)) {}
    int ReadByte(int timeoutMs) override { return cable_->ReadByte(timeoutMs); }

  private:
    std::unique_ptr<protocols::hid::HidCable> cable_;
};
#endif

// The HID library's lists and opens, one thread at a time.
std::mutex& HidLock() {
    static std::mutex lock;
    return lock;
}

// Reads through the USB HID cable HIDn (the n-th that `tessaro-cli ports` lists).
int ReadHidCable(const ReadOptions& options, int index, KordelFunctions& clock) {
    const std::string name = options.name.empty() ? "tessaro-cli read" : options.name;
#ifdef TESSARO_HAVE_HID
    std::unique_lock lock(HidLock());
    const auto cables = protocols::hid::ListHidCables();
    lock.unlock();
    if (index >= static_cast<int>(cables.size())) {
        std::fprintf(stderr, "%s: no USB HID cable %s is plugged in (%zu found)\n", name.c_str(),
                     options.port.c_str(), cables.size());
        return 1;
    }
    const std::string path = cables[static_cast<std::size_t>(index)].path;
    HidPortKordel hid(clock, [path](int baud, std::string& error) -> std::unique_ptr<ByteSource> {
        std::lock_guard lock(HidLock());
        auto cable = protocols::hid::HidCable::Open(path, baud, error);
        if (!cable)
            return nullptr;
        return std::make_unique<CableSource>(std::move(cable));
    });
    const int status = ReadMeter(options, hid, stdout, stderr);
    if (status != 0 && !hid.Error().empty())
        std::fprintf(stderr, "%s%s: %s\n", options.name.empty() ? "" : (name + ": ").c_str(),
                     options.port.c_str(), hid.Error().c_str());
    return status;
#else
    (void)index;
    (void)clock;
    std::fprintf(stderr, "%s: %s: this build reads no USB HID cables (hidapi)\n", name.c_str(),
                 options.port.c_str());
    return 1;
#endif
}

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
            std::string name = meter.port;
            int index = 0;
            if (IsHidPortName(name, index))
                return ReadHidCable(options, index, port);  // the slot's clock alone
            return ReadMeter(options, port, stdout, stderr);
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
    std::string port = options.port;
    int index = 0;
    if (IsHidPortName(port, index))
        return ReadHidCable(options, index, kordel);
    return ReadMeter(options, kordel, stdout, stderr);
}

}  // namespace tessaro
