// Several meters read at once, one reading loop per meter, each on a thread of its own: the
// k-th meter reads through KORDEL's indexed port k - 1 (IX_OPENCOM, IX_READBYTE, ...), which
// the library lets any thread call without waiting for the other ports, or through its USB HID
// cable. Each loop is the window's own live loop on a form of its own, so a meter gone (its
// DISCONNECTED, its unplug and replug, its bad frames) never stops or slows the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MeterList.h"
#include "reader/Interfaces.h"

namespace tessaro {

class KordelLibrary;

// The KORDEL functions of one meter: OPENCOM opens its port (the settings text's device
// replaced by the meter's COMn) in its own slot, READBYTE and CLOSECOM work on that slot; the
// stopwatch is the meter's own, so that no meter restarts another's clock; the reason text is
// the library's when it names this meter's port.
class SlotPortKordel : public KordelFunctions {
  public:
    SlotPortKordel(KordelLibrary& kordel, int slot, std::string port);
    ~SlotPortKordel() override;

    int OPENCOM(const std::string& settings) override;
    // A byte, -1 on time-out; -1 at once while the slot is not open (as READBYTE does with no
    // port open; an empty slot's IX_READBYTE gives 0, which is no byte).
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    std::int32_t TIMEREAD() override;
    std::string LastErrorText() override;
    int SENDSTRING(const std::string& text) override;

  private:
    KordelLibrary& kordel_;
    int slot_;
    std::string port_;
    bool open_ = false;
    std::string openError_;  // the reason of this slot's last failed open
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Makes the port of meter k (0-based); nullptr with the reason in `why` when it has none (a
// USB HID cable that is not plugged in).
using MeterPortFactory = std::function<std::unique_ptr<KordelFunctions>(
    std::size_t k, const MeterSpec& meter, std::string& why)>;

// The factory for COM ports: a SlotPortKordel on slot k.
MeterPortFactory SlotPorts(KordelLibrary& kordel);

// Runs body(k, meter, port) for every meter on a thread of its own and returns what each
// returned, in meter order, once all have returned. A meter without a port gets `noPort` with
// the reason (its body is not run). The library's functions are bound before the threads start.
std::vector<int> RunPerMeter(
    const MeterList& meters, KordelLibrary& kordel, const MeterPortFactory& ports,
    const std::function<int(std::size_t k, const MeterSpec& meter, KordelFunctions& port)>& body,
    const std::function<int(std::size_t k, const MeterSpec& meter, const std::string& why)>&
        noPort);

}  // namespace tessaro
