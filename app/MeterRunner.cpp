#include "app/MeterRunner.h"

#include <mutex>
#include <thread>

#include "app/KordelLibrary.h"

namespace tessaro {
namespace {

// An open and the reason text it leaves belong together. The library keeps that text per
// thread; one that keeps a single text for the process would let another meter's open come
// between them, which this lock keeps out either way.
std::mutex& OpenLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

SlotPortKordel::SlotPortKordel(KordelLibrary& kordel, int slot, std::string port)
    : kordel_(kordel), slot_(slot), port_(std::move(port)) {}

SlotPortKordel::~SlotPortKordel() {
    if (open_)
        kordel_.IX_CLOSECOM(slot_);
}

int SlotPortKordel::OPENCOM(const std::string& settings) {
    const std::string named = settings.size() >= 4 ? port_ + settings.substr(4) : settings;
    std::lock_guard lock(OpenLock());
    open_ = kordel_.IX_OPENCOM(slot_, named) != 0;
    openError_ = open_ ? std::string() : kordel_.LastErrorText();
    if (!open_)
        kordel_.IX_CLOSECOM(slot_);  // a port refused its settings stays open in its slot
    return open_ ? 1 : 0;
}

int SlotPortKordel::READBYTE() {
    if (!open_)
        return -1;
    return kordel_.IX_READBYTE(slot_);
}

void SlotPortKordel::CLOSECOM() {
    kordel_.IX_CLOSECOM(slot_);
    open_ = false;
}

void SlotPortKordel::TIMEINIT() {
    started_ = std::chrono::steady_clock::now();
}

std::int32_t SlotPortKordel::TIMEREAD() {
    using namespace std::chrono;
    return static_cast<std::int32_t>(
        duration_cast<milliseconds>(steady_clock::now() - started_).count());
}

std::string SlotPortKordel::LastErrorText() {
    if (!open_)
        return openError_;
    // While open: the library's text when it is about this port ("COM2 (/dev/ttyUSB1): device
    // gone: ..."), nothing when another meter's port left it.
    std::string text = kordel_.LastErrorText();
    if (text.compare(0, port_.size() + 1, port_ + " ") != 0 &&
        text.compare(0, port_.size() + 1, port_ + ":") != 0)
        return {};
    return text;
}

int SlotPortKordel::SENDSTRING(const std::string& text) {
    return open_ ? kordel_.IX_SENDSTRING(slot_, text) : 0;
}

MeterPortFactory SlotPorts(KordelLibrary& kordel) {
    return [&kordel](std::size_t k, const MeterSpec& meter,
                     std::string&) -> std::unique_ptr<KordelFunctions> {
        return std::make_unique<SlotPortKordel>(kordel, static_cast<int>(k), meter.port);
    };
}

std::vector<int> RunPerMeter(
    const MeterList& meters, KordelLibrary& kordel, const MeterPortFactory& ports,
    const std::function<int(std::size_t k, const MeterSpec& meter, KordelFunctions& port)>& body,
    const std::function<int(std::size_t k, const MeterSpec& meter, const std::string& why)>&
        noPort) {
    kordel.BindForThreads();
    const auto& list = meters.Meters();
    std::vector<int> statuses(list.size(), 0);
    std::vector<std::thread> threads;
    threads.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        threads.emplace_back([&, k] {
            std::string why;
            std::unique_ptr<KordelFunctions> port = ports(k, list[k], why);
            statuses[k] = port ? body(k, list[k], *port) : noPort(k, list[k], why);
        });
    }
    for (auto& thread : threads)
        thread.join();
    return statuses;
}

}  // namespace tessaro
