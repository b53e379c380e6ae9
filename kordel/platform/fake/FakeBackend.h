// The platform for tests: in-process serial devices, the clock and the desktop of one simulated
// machine, on one virtual millisecond clock, with one log of everything the library did. It
// implements the three platform interfaces (serial devices, clock, desktop) and puts itself in
// place of all three while it lives. Nothing here touches the system; it is for one thread.
//
//   fake::FakeBackend fake;                 // selects itself while it lives
//   auto& box = fake.AddPort("COM1");       // COM1 exists and can be opened
//   box.SetResponder([](fake::FakeDevice& d, std::uint8_t b) { d.Answer({b}); });  // an echo
//   ... call the library ...
//   EXPECT_EQ(fake.Log(), (std::vector<fake::Event>{...}));
//
// Time: the clock moves only when the library waits. BusyWait (DELAY) advances it to the end of
// the wait and logs a Pause; a read that finds no byte advances it to the next byte's arrival or
// to the end of its time-out, following the COMMTIMEOUTS rules exactly. Writes take no time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kordel/platform/Clock.h"
#include "kordel/platform/Desktop.h"
#include "kordel/platform/SerialDevices.h"

namespace kordel::fake {

enum class EventKind {
    Opened,      // value 0; port = device name
    Closed,      // value 0
    Configured,  // SetCommState; value = baud rate (the whole Dcb is FakeDevice::Settings())
    Timeouts,    // SetCommTimeouts; value = ReadTotalTimeoutConstant
    Sent,        // one byte written (TransmitCommChar or WriteFile); value = the byte
    Rts,         // RTS set (1) or cleared (0)
    Dtr,         // DTR set (1) or cleared (0)
    Break,       // break state on (1) or off (0)
    Purged,      // PurgeComm; value = flags
    Pause,       // BusyWait; value = milliseconds; port empty
    Dispatched,  // a window message taken and dispatched; value = kWmKeyDown or kWmKeyUp
    Shown,       // a message box; port = caption (its text is in FakeBackend::Shown())
};

// The window messages of the fake message queue.
inline constexpr std::uint32_t kWmKeyDown = 0x100;
inline constexpr std::uint32_t kWmKeyUp = 0x101;

struct Event {
    std::uint32_t time = 0;  // virtual clock when it happened (a Pause: when it began)
    EventKind kind = EventKind::Sent;
    std::string port;
    std::uint32_t value = 0;

    bool operator==(const Event&) const = default;
};
std::string ToString(const Event& event);  // for test failure messages
inline std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << ToString(event);
}

class FakeBackend;

// One device behind a COMn name.
class FakeDevice {
  public:
    // Called for every byte the library writes, after it was logged; it may queue answers.
    using Responder = std::function<void(FakeDevice& device, std::uint8_t byte)>;

    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    // Queues bytes that arrive afterMs milliseconds from now (all at the same moment).
    void Answer(const std::vector<std::uint8_t>& bytes, std::uint32_t afterMs = 0);
    // Queues bytes arriving one every gapMs milliseconds, the first at now + firstMs.
    void AnswerPaced(const std::vector<std::uint8_t>& bytes, std::uint32_t firstMs,
                     std::uint32_t gapMs);

    // What the library set: the line configuration, time-outs and output lines.
    const platform::Dcb& Settings() const { return dcb_; }
    const platform::CommTimeouts& Timeouts() const { return timeouts_; }
    bool Rts() const { return rts_; }
    bool Dtr() const { return dtr_; }
    bool BreakOn() const { return break_; }
    bool IsOpen() const { return open_; }
    // Bytes written to this device since it was added (or since ClearSent).
    const std::vector<std::uint8_t>& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }
    // Bytes queued and not yet read (including those that have not arrived yet).
    std::size_t Pending() const { return rx_.size(); }

    // Device behaviour.
    void SetOpenable(bool openable) { openable_ = openable; }        // false: OpenDevice fails
    void SetModemStatus(std::uint32_t status) { status_ = status; }  // kMsCtsOn | ...
    // false: the modem-line calls fail, as on a pseudo-terminal (EscapeCommFunction for
    // RTS/DTR, GetCommModemStatus, SetCommBreak/ClearCommBreak).
    void SetModemLinesWork(bool work) { linesWork_ = work; }
    void SetConfigurable(bool ok) { configurable_ = ok; }    // false: SetCommState fails
    void SetTimeoutsAccepted(bool ok) { timeoutsOk_ = ok; }  // false: SetCommTimeouts fails
    void SetWritable(bool ok) { writable_ = ok; }            // false: writes fail
    // The cable is pulled: nothing arrives any more, writes fail; reads wait out their time-out.
    void Unplug() {
        unplugged_ = true;
        rx_.clear();
    }

    std::uint32_t Now() const;  // the backend's virtual clock
    const std::string& Name() const { return name_; }

  private:
    friend class FakeBackend;
    FakeBackend* backend_ = nullptr;
    std::string name_;
    Responder responder_;
    std::vector<std::uint8_t> sent_;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> rx_;  // (arrival tick, byte), in order
    platform::Dcb dcb_;
    platform::CommTimeouts timeouts_;
    std::uint32_t status_ = 0;
    bool rts_ = false, dtr_ = false, break_ = false, open_ = false;
    bool openable_ = true, linesWork_ = true, configurable_ = true, timeoutsOk_ = true;
    bool writable_ = true, unplugged_ = false;
};

class FakeBackend : public platform::SerialDevices,
                    public platform::Clock,
                    public platform::Desktop {
  public:
    // Selects itself as the serial devices, clock and desktop; the destructor restores those
    // selected before.
    FakeBackend();
    ~FakeBackend() override;
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // The fake port list: a name ("COM1") that OpenDevice can open, with its own device.
    FakeDevice& AddPort(const std::string& name);
    FakeDevice* Port(const std::string& name);  // nullptr when not added
    void RemovePort(const std::string& name);

    // The virtual clock. Set puts it anywhere (e.g. just before the wrap at 2^32).
    std::uint32_t Now() const { return static_cast<std::uint32_t>(ticks_); }
    void SetClock(std::uint32_t now);
    void Advance(std::uint32_t ms);

    // The key-state table, as the platform keeps it for the calling thread. Dispatching a
    // key-down message sets the key's down bit (0x80) and flips its toggle bit (0x01), a
    // key-up message clears the down bit, as Windows does.
    KeyTable& Keys() { return keys_; }
    // Queues the messages of a short press of key vk (down, then up), taken from the queue by
    // DispatchNextMessage once afterMs milliseconds have passed from now.
    void PostKeyPress(std::uint8_t vk, std::uint32_t afterMs = 0);
    void PostKeyDown(std::uint8_t vk, std::uint32_t afterMs = 0);
    void PostKeyUp(std::uint8_t vk, std::uint32_t afterMs = 0);
    // Messages queued and not yet dispatched (including those not due yet).
    std::size_t PendingMessages() const { return messages_.size(); }
    // Every read of the tick count advances the virtual clock by step ms afterwards (0, the
    // default: the clock stands still), so that a caller polling the tick sees time pass.
    void SetTickStep(std::uint32_t step) { tickStep_ = step; }
    // The message boxes shown, as (caption, text).
    const std::vector<std::pair<std::string, std::string>>& Shown() const { return shown_; }

    const std::vector<Event>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Only the events of one kind (for instance all Sent bytes), in order.
    std::vector<Event> LogOf(EventKind kind) const;

    // SerialDevices
    platform::Handle OpenDevice(const char* name) override;
    bool CloseHandle(platform::Handle h) override;
    bool ClearCommError(platform::Handle h) override;
    bool GetCommState(platform::Handle h, platform::Dcb& dcb) override;
    bool SetCommState(platform::Handle h, const platform::Dcb& dcb) override;
    bool SetCommTimeouts(platform::Handle h, const platform::CommTimeouts& t) override;
    bool EscapeCommFunction(platform::Handle h, std::uint32_t function) override;
    bool PurgeComm(platform::Handle h, std::uint32_t flags) override;
    bool ReadFile(platform::Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) override;
    bool WriteFile(platform::Handle h, const void* buffer, std::uint32_t n,
                   std::uint32_t& count) override;
    bool GetCommModemStatus(platform::Handle h, std::uint32_t& status) override;
    // Clock
    std::uint32_t TimeGetTime() override { return Now(); }
    void BusyWait(std::uint32_t start, std::uint32_t ms) override;
    // Desktop
    void ShowInformation(const char* caption, const char* text) override;
    bool GetKeyboardState(KeyTable& keys) override;
    bool SetKeyboardState(const KeyTable& keys) override;
    std::uint32_t GetTickCount() override;
    bool DispatchNextMessage() override;

  private:
    struct Message {
        std::uint64_t due;
        std::uint32_t id;
        std::uint8_t vk;
    };
    void Post(std::uint32_t id, std::uint8_t vk, std::uint32_t afterMs);

    friend class FakeDevice;
    FakeDevice* Device(platform::Handle h);
    void Record(EventKind kind, const FakeDevice* device, std::uint32_t value);
    bool Send(FakeDevice& device, std::uint8_t byte);

    std::map<std::string, std::unique_ptr<FakeDevice>> ports_;
    std::map<platform::Handle, FakeDevice*> handles_;
    platform::Handle nextHandle_ = 0x100;
    std::uint64_t ticks_ = 0;  // never wraps; the counter is its low 32 bits
    std::vector<Event> log_;
    KeyTable keys_ = {};
    std::vector<Message> messages_;  // in posting order
    std::uint32_t tickStep_ = 0;
    std::vector<std::pair<std::string, std::string>> shown_;
    platform::SerialDevices* previousSerial_;
    platform::Clock* previousClock_;
    platform::Desktop* previousDesktop_;
};

}  // namespace kordel::fake
