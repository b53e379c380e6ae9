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
#include "app/HidPort.h"
#include "app/KordelLibrary.h"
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

// Reads through the USB HID cable HIDn (the n-th that `tessaro-cli ports` lists).
int ReadHidCable(const ReadOptions& options, int index, KordelFunctions& clock) {
#ifdef TESSARO_HAVE_HID
    const auto cables = protocols::hid::ListHidCables();
    if (index >= static_cast<int>(cables.size())) {
        std::fprintf(stderr, "tessaro-cli read: no USB HID cable %s is plugged in (%zu found)\n",
                     options.port.c_str(), cables.size());
        return 1;
    }
    const std::string path = cables[static_cast<std::size_t>(index)].path;
    HidPortKordel hid(clock, [path](int baud, std::string& error) -> std::unique_ptr<ByteSource> {
        auto cable = protocols::hid::HidCable::Open(path, baud, error);
        if (!cable)
            return nullptr;
        return std::make_unique<CableSource>(std::move(cable));
    });
    const int status = ReadMeter(options, hid, stdout, stderr);
    if (status != 0 && !hid.Error().empty())
        std::fprintf(stderr, "%s: %s\n", options.port.c_str(), hid.Error().c_str());
    return status;
#else
    (void)index;
    (void)clock;
    std::fprintf(stderr, "tessaro-cli read: %s: this build reads no USB HID cables (hidapi)\n",
                 options.port.c_str());
    return 1;
#endif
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
    std::string port = options.port;
    int index = 0;
    if (IsHidPortName(port, index))
        return ReadHidCable(options, index, kordel);
    return ReadMeter(options, kordel, stdout, stderr);
}

}  // namespace tessaro
