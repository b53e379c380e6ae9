// The udev side of the port list.
#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ports/SerialPorts.h"

namespace tessaro::ports {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

std::string Property(udev_device* device, const char* name) {
    return Text(udev_device_get_property_value(device, name));
}

std::string Attribute(udev_device* device, const char* name) {
    std::string value = Text(udev_device_get_sysattr_value(device, name));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) {
        value.pop_back();
    }
    return value;
}

// The driver of the device or of its nearest parent that has one, past the serial core's own
// port and controller devices ("serial-base").
std::string DriverOf(udev_device* device) {
    for (udev_device* d = device; d != nullptr; d = udev_device_get_parent(d)) {
        const std::string subsystem = Text(udev_device_get_subsystem(d));
        if (const char* driver = udev_device_get_driver(d);
            driver != nullptr && subsystem != "serial-base") {
            return driver;
        }
    }
    return {};
}

// The /dev/serial/by-id link of node: from udev's links, else from the folder itself where
// udev's database is not at hand.
std::string ByIdPath(udev_device* device, const std::string& node) {
    constexpr const char* kById = "/dev/serial/by-id/";
    for (udev_list_entry* link = udev_device_get_devlinks_list_entry(device); link != nullptr;
         link = udev_list_entry_get_next(link)) {
        const std::string name = Text(udev_list_entry_get_name(link));
        if (name.rfind(kById, 0) == 0) {
            return name;
        }
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kById, ec)) {
        std::error_code same;
        if (std::filesystem::equivalent(entry.path(), node, same)) {
            return entry.path().string();
        }
    }
    return {};
}

}  // namespace

std::vector<SerialPort> UdevSerialPorts() {
    std::vector<SerialPort> ports;
    const UdevPtr<udev> context(udev_new());
    if (!context) {
        return ports;
    }
    const UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "tty") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return ports;
    }
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate.get()); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        const UdevPtr<udev_device> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) {
            continue;
        }
        const char* node = udev_device_get_devnode(device.get());
        // Virtual consoles, ptmx and the like have no device behind them.
        if (node == nullptr || udev_device_get_parent(device.get()) == nullptr) {
            continue;
        }
        SerialPort port;
        port.node = node;
        port.driver = Property(device.get(), "ID_USB_DRIVER");
        if (port.driver.empty()) {
            port.driver = DriverOf(device.get());
        }
        if (port.driver.empty()) {
            continue;
        }
        // The legacy UART slots (ttyS0 to ttyS31) exist whether a chip is there or not; an
        // empty slot reports the UART type 0 (unknown).
        if (Attribute(device.get(), "type") == "0") {
            continue;
        }
        if (udev_device* usb =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device")) {
            port.vendorId = Attribute(usb, "idVendor");
            port.productId = Attribute(usb, "idProduct");
            port.vendor = Attribute(usb, "manufacturer");
            port.product = Attribute(usb, "product");
            port.serial = Attribute(usb, "serial");
        }
        if (port.vendor.empty()) {
            port.vendor = Property(device.get(), "ID_VENDOR_FROM_DATABASE");
        }
        if (port.product.empty()) {
            port.product = Property(device.get(), "ID_MODEL_FROM_DATABASE");
        }
        if (port.serial.empty()) {
            port.serial = Property(device.get(), "ID_SERIAL_SHORT");
        }
        port.byIdPath = ByIdPath(device.get(), port.node);
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPort& a, const SerialPort& b) { return a.node < b.node; });
    return ports;
}

}  // namespace tessaro::ports
