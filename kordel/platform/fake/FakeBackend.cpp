/*
 * Simulates serial ports, clock and desktop on one 64-bit tick count, ticks_, that moves instead
 * of real waiting. Open handles map to devices owned by the port list. A written byte is stored,
 * logged and passed to the device's responder, whose answers are queued with the tick at which
 * they arrive; ReadFile takes them from that queue and moves the clock to an arrival or through a
 * time-out. Key messages wait for their due tick in the same way. Successful device changes,
 * pauses, message boxes and dispatched messages go into one log, in the order they happen.
 */
#include "kordel/platform/fake/FakeBackend.h"

#include <algorithm>

#include "kordel/platform/CommTimeoutRules.h"
#include "kordel/platform/ErrorText.h"

namespace kordel::fake {

using platform::Handle;

namespace {

const char* KindName(EventKind kind) {
    switch (kind) {
        case EventKind::Opened:
            return "Opened";
        case EventKind::Closed:
            return "Closed";
        case EventKind::Configured:
            return "Configured";
        case EventKind::Timeouts:
            return "Timeouts";
        case EventKind::Sent:
            return "Sent";
        case EventKind::Rts:
            return "Rts";
        case EventKind::Dtr:
            return "Dtr";
        case EventKind::Break:
            return "Break";
        case EventKind::Purged:
            return "Purged";
        case EventKind::Pause:
            return "Pause";
        case EventKind::Dispatched:
            return "Dispatched";
        case EventKind::Shown:
            return "Shown";
    }
    return "?";
}

}  // namespace

// A byte 13 sent to COM1 at time 5 reads "{t=5 Sent COM1 13}".
std::string ToString(const Event& e) {
    return "{t=" + std::to_string(e.time) + " " + KindName(e.kind) + " " + e.port + " " +
           std::to_string(e.value) + "}";
}

// --- FakeDevice ----------------------------------------------------------------------------

void FakeDevice::Answer(const std::vector<std::uint8_t>& bytes, std::uint32_t afterMs) {
    AnswerPaced(bytes, afterMs, 0);
}

void FakeDevice::AnswerPaced(const std::vector<std::uint8_t>& bytes, std::uint32_t firstMs,
                             std::uint32_t gapMs) {
    if (unplugged_) {
        return;
    }
    // Arrivals use the 64-bit count, so they still compare correctly after the 32-bit clock wraps.
    // With the clock at 100 and the last queued byte due at 120, two bytes with firstMs 5 and
    // gapMs 10 arrive at 120 and 130: the first is held back, and the gap counts from there.
    std::uint64_t at = backend_->ticks_ + firstMs;
    for (std::uint8_t b : bytes) {
        // Arrivals stay in order: nothing arrives before what was queued earlier.
        if (!rx_.empty()) {
            at = std::max(at, rx_.back().first);
        }
        rx_.emplace_back(at, b);
        at += gapMs;
    }
}

std::uint32_t FakeDevice::Now() const {
    return backend_->Now();
}

// --- FakeBackend ---------------------------------------------------------------------------

FakeBackend::FakeBackend()
    : previousSerial_(platform::SelectSerial(this)),
      previousClock_(platform::SelectClock(this)),
      previousDesktop_(platform::SelectDesktop(this)) {}

// Puts back the pointers saved at construction, so backends whose lifetimes overlap must be
// destroyed in the reverse order of their creation.
FakeBackend::~FakeBackend() {
    platform::SelectDesktop(previousDesktop_);
    platform::SelectClock(previousClock_);
    platform::SelectSerial(previousSerial_);
}

// Adding a name again returns the existing device with its state untouched. OpenDevice looks names
// up in upper case, so a port must be added in upper case to be opened. The reference stays valid
// until RemovePort or the end of the backend.
FakeDevice& FakeBackend::AddPort(const std::string& name) {
    auto& slot = ports_[name];
    if (!slot) {
        slot = std::make_unique<FakeDevice>();
        slot->backend_ = this;
        slot->name_ = name;
    }
    return *slot;
}

FakeDevice* FakeBackend::Port(const std::string& name) {
    const auto it = ports_.find(name);
    return it == ports_.end() ? nullptr : it->second.get();
}

void FakeBackend::RemovePort(const std::string& name) {
    // Handles go first, while the devices they point to still exist. Later calls with such a
    // handle fail as for an unknown one, and no Closed event is logged.
    for (auto it = handles_.begin(); it != handles_.end();) {
        it = it->second->name_ == name ? handles_.erase(it) : std::next(it);
    }
    ports_.erase(name);
}

void FakeBackend::SetClock(std::uint32_t now) {
    // Replaces the low 32 bits and keeps the high ones. Queued bytes and messages keep their
    // absolute ticks, so moving the clock also changes how long they still have to wait.
    ticks_ = (ticks_ & ~std::uint64_t{0xFFFFFFFFu}) + now;
}

void FakeBackend::Advance(std::uint32_t ms) {
    ticks_ += ms;
}

std::vector<Event> FakeBackend::LogOf(EventKind kind) const {
    std::vector<Event> out;
    for (const Event& e : log_) {
        if (e.kind == kind) {
            out.push_back(e);
        }
    }
    return out;
}

FakeDevice* FakeBackend::Device(Handle h) {
    const auto it = handles_.find(h);
    return it == handles_.end() ? nullptr : it->second;
}

// Stamps the event with the current clock, so a caller that also moves the clock must record first
// if the event is to carry its starting time. A null device gives an empty port name.
void FakeBackend::Record(EventKind kind, const FakeDevice* device, std::uint32_t value) {
    log_.push_back(Event{Now(), kind, device != nullptr ? device->name_ : std::string(), value});
}

Handle FakeBackend::OpenDevice(const char* name) {
    if (name == nullptr) {
        return platform::kInvalidHandle;
    }
    // Windows device names are not case sensitive.
    std::string key(name);
    for (char& c : key) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    FakeDevice* device = Port(key);
    if (device == nullptr || !device->openable_ || device->open_) {
        // The missing device is ruled out first because the other tests dereference it. A port
        // that is both open and not openable is reported as busy.
        platform::SetErrorText(key + (device == nullptr ? ": not found: no such port"
                                      : device->open_   ? ": busy: held by this process"
                                                        : ": permission denied: not openable"));
        return platform::kInvalidHandle;
    }
    device->open_ = true;
    // Numbers count up and are not handed out again on close, so a stale handle does not reach a
    // port opened later.
    const Handle h = nextHandle_++;
    handles_[h] = device;
    Record(EventKind::Opened, device, 0);
    return h;
}

bool FakeBackend::CloseHandle(Handle h) {
    FakeDevice* device = Device(h);
    if (device == nullptr) {
        return false;
    }
    // Only the open flag and the handle go; settings, sent bytes and queued answers stay with the
    // device for the next open.
    device->open_ = false;
    handles_.erase(h);
    Record(EventKind::Closed, device, 0);
    return true;
}

bool FakeBackend::ClearCommError(Handle h) {
    return Device(h) != nullptr;
}

bool FakeBackend::GetCommState(Handle h, platform::Dcb& dcb) {
    const FakeDevice* device = Device(h);
    if (device == nullptr) {
        return false;
    }
    dcb = device->dcb_;
    return true;
}

bool FakeBackend::SetCommState(Handle h, const platform::Dcb& dcb) {
    FakeDevice* device = Device(h);
    if (device == nullptr || !device->configurable_) {
        return false;
    }
    device->dcb_ = dcb;
    Record(EventKind::Configured, device, dcb.BaudRate);
    return true;
}

bool FakeBackend::SetCommTimeouts(Handle h, const platform::CommTimeouts& t) {
    FakeDevice* device = Device(h);
    if (device == nullptr || !device->timeoutsOk_) {
        return false;
    }
    device->timeouts_ = t;
    Record(EventKind::Timeouts, device, t.ReadTotalTimeoutConstant);
    return true;
}

bool FakeBackend::EscapeCommFunction(Handle h, std::uint32_t function) {
    FakeDevice* device = Device(h);
    if (device == nullptr || !device->linesWork_ || device->unplugged_) {
        return false;
    }
    // Each set/clear pair shares a branch, and the event is logged even if the line already had
    // that state. Other function codes fail without an event.
    switch (function) {
        case platform::kSetRts:
        case platform::kClrRts:
            device->rts_ = function == platform::kSetRts;
            Record(EventKind::Rts, device, device->rts_ ? 1 : 0);
            return true;
        case platform::kSetDtr:
        case platform::kClrDtr:
            device->dtr_ = function == platform::kSetDtr;
            Record(EventKind::Dtr, device, device->dtr_ ? 1 : 0);
            return true;
        case platform::kSetBreak:
        case platform::kClrBreak:
            device->break_ = function == platform::kSetBreak;
            Record(EventKind::Break, device, device->break_ ? 1 : 0);
            return true;
        default:
            return false;
    }
}

bool FakeBackend::PurgeComm(Handle h, std::uint32_t flags) {
    FakeDevice* device = Device(h);
    if (device == nullptr) {
        return false;
    }
    if ((flags & (platform::kPurgeRxClear | platform::kPurgeRxAbort)) != 0) {
        // Drops what has arrived; what is still on its way comes later.
        const std::uint64_t now = ticks_;
        // At tick 50, bytes due at 40 and 50 are dropped and one due at 60 stays.
        std::erase_if(device->rx_, [now](const auto& a) { return a.first <= now; });
    }
    Record(EventKind::Purged, device, flags);
    return true;
}

bool FakeBackend::Send(FakeDevice& device, std::uint8_t byte) {
    if (!device.writable_ || device.unplugged_) {
        return false;
    }
    // Stored and logged before the responder runs, so the responder already finds this byte in
    // Sent() and whatever it causes comes later in the log.
    device.sent_.push_back(byte);
    Record(EventKind::Sent, &device, byte);
    if (device.responder_) {
        device.responder_(device, byte);
    }
    return true;
}

// A time-out is not a failure: the result is true and count may be less than n, even 0. False
// means an unknown handle, or a null buffer with n above 0.
bool FakeBackend::ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    FakeDevice* device = Device(h);
    if (device == nullptr || (buffer == nullptr && n > 0)) {
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    platform::ReadProgress progress{n, 0, Now(), 0};
    while (progress.received < n) {
        auto& rx = device->rx_;
        if (!rx.empty() && rx.front().first <= ticks_) {
            out[progress.received++] = rx.front().second;
            rx.erase(rx.begin());
            progress.lastByteAt = Now();
            continue;
        }
        // Asked again after each byte and each wait, since both the bytes received and the time
        // passed can change the answer.
        const platform::ReadWait wait = platform::NextReadWait(device->timeouts_, progress, Now());
        if (wait.kind == platform::ReadWait::Kind::Done) {
            break;
        }
        // At tick 100 with a wait of 50, a byte due at 130 moves the clock to 130 and is read on
        // the next pass. One due at 170 is too late: the clock goes to 150 and the rules are asked
        // again.
        if (!rx.empty() && (wait.kind == platform::ReadWait::Kind::Forever ||
                            rx.front().first <= ticks_ + wait.ms)) {
            ticks_ = rx.front().first;  // the next byte comes within the wait
            continue;
        }
        if (wait.kind == platform::ReadWait::Kind::Forever) {
            break;  // would block for ever: a test must not hang; report what came
        }
        ticks_ += wait.ms;
    }
    count = progress.received;
    return true;
}

bool FakeBackend::WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    FakeDevice* device = Device(h);
    if (device == nullptr || (buffer == nullptr && n > 0)) {
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Stops at the first refused byte, with count holding those already sent. If the responder
        // unplugs the device on the third byte, that byte still counts, the fourth fails, and the
        // call returns false with count 3.
        if (!Send(*device, in[i])) {
            return false;
        }
        ++count;
    }
    return true;
}

bool FakeBackend::GetCommModemStatus(Handle h, std::uint32_t& status) {
    status = 0;
    const FakeDevice* device = Device(h);
    if (device == nullptr || !device->linesWork_) {
        return false;
    }
    status = device->status_;
    return true;
}

void FakeBackend::BusyWait(std::uint32_t start, std::uint32_t ms) {
    // Unsigned subtraction keeps this right across the wrap: start 0xFFFFFFF0 and now 0x10 give 32
    // elapsed, so a wait of 100 moves the clock by 68. The log gets the full 100, stamped before
    // the move.
    const std::uint32_t elapsed = Now() - start;
    const std::uint32_t wait = elapsed >= ms ? 0 : ms - elapsed;
    Record(EventKind::Pause, nullptr, ms);
    ticks_ += wait;
}

// --- Message box, keyboard and message queue -----------------------------------------------

void FakeBackend::ShowInformation(const char* caption, const char* text) {
    shown_.emplace_back(caption != nullptr ? caption : "", text != nullptr ? text : "");
    // Logged directly, because Record can only take the port text from a device and here it is the
    // caption.
    log_.push_back(Event{Now(), EventKind::Shown, shown_.back().first, 0});
}

bool FakeBackend::GetKeyboardState(KeyTable& keys) {
    std::copy(std::begin(keys_), std::end(keys_), std::begin(keys));
    return true;
}

bool FakeBackend::SetKeyboardState(const KeyTable& keys) {
    std::copy(std::begin(keys), std::end(keys), std::begin(keys_));
    return true;
}

// Returns the time before the step: at 100 with a step of 10, successive calls give 100, then 110.
std::uint32_t FakeBackend::GetTickCount() {
    const std::uint32_t now = Now();
    ticks_ += tickStep_;
    return now;
}

void FakeBackend::Post(std::uint32_t id, std::uint8_t vk, std::uint32_t afterMs) {
    messages_.push_back(Message{ticks_ + afterMs, id, vk});
}

void FakeBackend::PostKeyDown(std::uint8_t vk, std::uint32_t afterMs) {
    Post(kWmKeyDown, vk, afterMs);
}

void FakeBackend::PostKeyUp(std::uint8_t vk, std::uint32_t afterMs) {
    Post(kWmKeyUp, vk, afterMs);
}

void FakeBackend::PostKeyPress(std::uint8_t vk, std::uint32_t afterMs) {
    // Both messages fall due at the same tick; posting down first is what makes it dispatch first.
    PostKeyDown(vk, afterMs);
    PostKeyUp(vk, afterMs);
}

bool FakeBackend::DispatchNextMessage() {
    // The queue is in posting order; a message is taken once it is due.
    const auto due = std::find_if(messages_.begin(), messages_.end(),
                                  [this](const Message& m) { return m.due <= ticks_; });
    if (due == messages_.end()) {
        return false;
    }
    // Copied because erasing invalidates the iterator.
    const Message message = *due;
    messages_.erase(due);
    if (message.id == kWmKeyDown) {
        // Starting from 0x00, two presses take the entry through 0x81, 0x01, 0x80 and 0x00. A
        // second key-down without a key-up between them flips the toggle bit again.
        keys_[message.vk] = static_cast<std::uint8_t>((keys_[message.vk] | 0x80) ^ 0x01);
    } else {
        keys_[message.vk] = static_cast<std::uint8_t>(keys_[message.vk] & ~0x80);
    }
    Record(EventKind::Dispatched, nullptr, message.id);
    return true;
}

}  // namespace kordel::fake
