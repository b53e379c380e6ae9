#include "reader/protocols/hid/HidCable.h"

#include <hidapi.h>

#include <chrono>
#include <cwchar>

#include "reader/protocols/hid/HidSerialReport.h"

namespace tessaro::protocols::hid {
namespace {

bool StartHidapi() {
    static const bool started = hid_init() == 0;
    return started;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += (*text > 0 && *text < 0x80) ? static_cast<char>(*text) : '?';
    return out;
}

}  // namespace

std::vector<HidCableInfo> ListHidCables() {
    std::vector<HidCableInfo> cables;
    if (!StartHidapi())
        return cables;
    for (const auto& known : KnownCables()) {
        hid_device_info* list = hid_enumerate(known.vendorId, known.productId);
        for (hid_device_info* d = list; d != nullptr; d = d->next) {
            cables.push_back({d->vendor_id, d->product_id, d->path ? d->path : "",
                              std::string(known.chip), Narrow(d->manufacturer_string),
                              Narrow(d->product_string)});
        }
        hid_free_enumeration(list);
    }
    return cables;
}

std::unique_ptr<HidCable> HidCable::Open(const std::string& path, int baud, std::string& error) {
    if (!StartHidapi()) {
        error = "the HID library could not start";
        return nullptr;
    }
    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) {
        error = "cannot open " + path + " (not found, or no permission for the hidraw device)";
        return nullptr;
    }
    auto report = BaudFeatureReport(baud);
    if (hid_send_feature_report(device, report.data(), report.size()) < 0) {
        error = "cannot set the speed of " + path + ": " + Narrow(hid_error(device));
        hid_close(device);
        return nullptr;
    }
    return std::unique_ptr<HidCable>(new HidCable(device));
}

HidCable::~HidCable() {
    hid_close(device_);
}

int HidCable::ReadByte(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending_.empty()) {
        if (failed_)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0)
            return -1;
        std::uint8_t report[8] = {};
        int got = hid_read_timeout(device_, report, sizeof report, static_cast<int>(left.count()));
        if (got < 0) {
            failed_ = true;
            error_ = Narrow(hid_error(device_));
            return -1;
        }
        if (got == 0)
            return -1;
        // A report of another form is skipped, like line noise.
        if (auto bytes = UnpackReport({report, static_cast<std::size_t>(got)}))
            pending_.insert(pending_.end(), bytes->begin(), bytes->end());
    }
    int byte = pending_.front();
    pending_.pop_front();
    return byte;
}

}  // namespace tessaro::protocols::hid
