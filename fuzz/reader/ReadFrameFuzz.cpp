// ReadFrame and DecodeReading over arbitrary byte streams, time-outs, stop requests and the
// program's end. Two input bytes make one read: flags (bit 0 time-out, bit 1 a stop request in
// the pump before it, bit 2 the pump ends the program), then the byte.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "fuzz/reader/WellFormed.h"
#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaro;
    testing::FakeKordel kordel;
    testing::FakePump pump;
    testing::FakeView view;
    mTessaro reader(kordel, pump, view);
    kordel.portOpen = true;

    std::deque<std::uint8_t> flags;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        flags.push_back(data[i]);
        kordel.bytes.push_back(data[i] & 1 ? -1 : data[i + 1]);
    }
    // The flags of read n act in the pump just before it.
    pump.each = [&](int) {
        if (flags.empty())
            return;
        if (flags.front() & 2)
            reader.StopReading();
        if (flags.front() & 4)
            pump.ending = true;
        flags.pop_front();
    };

    for (int decode = 0; decode < 64 && !kordel.bytes.empty() && !pump.ending; ++decode) {
        std::string reading = reader.DecodeReading();
        fuzz::CheckReading(reading);
        if (!std::isfinite(LeadingNumber(reading)))
            fuzz::Reject("reading value", reading);
        if (reader.FrameBytes[0] != 0 || reader.FrameBytes[15] != 0)
            fuzz::Reject("cells", "");
        for (auto cell : reader.FrameBytes)
            if (cell > 15)
                fuzz::Reject("cell", "");
        std::string monitor = view.Text("txtLink");
        if ((monitor.empty() && kordel.reads > 0) || monitor.size() > 4)
            fuzz::Reject("byte monitor", monitor);
    }
    // ReadFrame on its own: the words or hex digits only, and a frame only where each of its 14
    // bytes carries its position.
    pump.ending = false;
    reader.StopRequested = 0;
    const FrameRead read = reader.ReadFrame();
    const std::string frame = read.Text();
    if (read.outcome == FrameOutcome::Frame) {
        if (read.frame.size() != 14)
            fuzz::Reject("frame length", frame);
        for (std::size_t i = 0; i < read.frame.size(); ++i)
            if ((read.frame[i] >> 4) != static_cast<int>(i) + 1)
                fuzz::Reject("frame positions", frame);
    }
    if (frame != "ERROR" && frame != "STOP") {
        for (char c : frame)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                fuzz::Reject("frame", frame);
    }
    return 0;
}
