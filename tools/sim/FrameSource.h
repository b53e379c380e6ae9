// What tessaro-sim sends, frame by frame: a fixed display or a slowly changing demo value,
// optionally with noise bytes between frames and frames cut short, or nothing at all. Today's
// meter's frames come from its frame format (reader/FrameFormat.h); another meter's from its
// protocol's encoder (Protocol::Encode).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reader/protocols/FrameFormat.h"
#include "reader/protocols/Protocol.h"
#include "reader/protocols/Registry.h"

namespace tessaro::sim {

struct Options {
    enum class Mode { Demo, Fixed, Silent };
    Mode mode = Mode::Demo;
    // Fixed. Today's meter: the display and symbols of frames::Display. Another meter: lcd is
    // the display's text ("-1.234", or the word of an overload: OL, UL, LO, HI) and symbols the
    // prefix, unit and annunciators by their names ("m V DC", "k Ohm AUTO"; delta for REL).
    frames::Display display;
    int noiseEvery = 0;  // after every n-th frame 1 to 5 random bytes; 0 never
    int cutEvery = 0;    // every n-th frame cut off after 1 to (length - 1) bytes; 0 never
    unsigned seed = 1;
    std::string meter{protocols::kDefaultMeter};  // a name of protocols::Meters()
};

// A fixed display of another meter as a Reading: what Options::display describes. Throws
// std::invalid_argument naming the word or text it cannot take.
protocols::Reading ParseReading(const frames::Display& display);

class FrameSource {
  public:
    // Throws std::invalid_argument for a display the meter cannot show or an unknown meter.
    explicit FrameSource(const Options& options);
    ~FrameSource();

    // The bytes to send in the slot of frame `index` (0-based), `seconds` after the start.
    std::vector<std::uint8_t> Next(long index, double seconds);

    // The meter's protocol, nullptr for today's meter.
    const protocols::Protocol* Protocol() const { return protocol_.get(); }

    // The demo display at a time: 0.500 to 4.500 V DC along a one-minute sine.
    static frames::Display DemoDisplay(double seconds);

  private:
    std::vector<std::uint8_t> FrameAt(double seconds) const;

    Options options_;
    std::unique_ptr<protocols::Protocol> protocol_;
    std::vector<std::uint8_t> fixed_;  // the encoded display of Mode::Fixed
    std::string demoForm_;             // another meter's demo text: "%.3f", "%06.3f", ...
    std::mt19937 random_;
};

}  // namespace tessaro::sim
