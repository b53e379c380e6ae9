// This machine's USB HID serial cables, through hidapi (reader/protocols/hid/HidCable.h).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ports/HidPort.h"
#ifdef TESSARO_HAVE_HID
#include <cstdio>
#include <mutex>

#include "reader/protocols/hid/HidCable.h"
#endif

namespace tessaro::ports {

#ifdef TESSARO_HAVE_HID
namespace {

class CableSource : public ByteSource {
  public:
    explicit CableSource(std::unique_ptr<protocols::hid::HidCable> cable)
        : cable_(std::move(cable)) {}
    int ReadByte(int timeoutMs) override { return cable_->ReadByte(timeoutMs); }
    bool Gone() const override { return cable_->Failed(); }
    std::string Why() const override { return cable_->Error(); }

  private:
    std::unique_ptr<protocols::hid::HidCable> cable_;
};

// The HID library's lists and opens, one thread at a time (several meters are read at once,
// each on a thread of its own).
std::mutex& HidLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

HidCables MachineHidCables() {
    return {
        .list =
            [] {
                std::lock_guard lock(HidLock());
                std::vector<HidCableEntry> entries;
                for (const auto& cable : protocols::hid::ListHidCables()) {
                    std::string product = cable.manufacturer;
                    if (!cable.product.empty())
                        product += (product.empty() ? "" : " ") + cable.product;
                    char ids[16];
                    std::snprintf(ids, sizeof ids, "%04x:%04x", cable.vendorId, cable.productId);
                    entries.push_back({cable.path,
                                       product + (product.empty() ? "" : " ") + "(" + ids + ")",
                                       cable.chip});
                }
                return entries;
            },
        .open = [](const std::string& path, int baud,
                   std::string& error) -> std::unique_ptr<ByteSource> {
            std::lock_guard lock(HidLock());
            auto cable = protocols::hid::HidCable::Open(path, baud, error);
            if (!cable)
                return nullptr;
            return std::make_unique<CableSource>(std::move(cable));
        },
    };
}
#else
HidCables MachineHidCables() {
    return {
        .list = [] { return std::vector<HidCableEntry>{}; },
        .open = [](const std::string&, int, std::string& error) -> std::unique_ptr<ByteSource> {
            error = "this build reads no USB HID cables (hidapi)";
            return nullptr;
        },
    };
}
#endif

}  // namespace tessaro::ports
