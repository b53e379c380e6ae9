#include "reader/MeterSearch.h"

#include "reader/protocols/Registry.h"

namespace tessaro {

MeterSearchResult FindMeter(KordelFunctions& kordel, EventPump& pump, mTessaro& reader,
                            std::string_view port, const std::function<bool()>& stopped) {
    MeterSearchResult result;
    for (const auto& meter : protocols::Meters()) {
        if (pump.Ending() || stopped()) {
            result.decoded.outcome = FrameOutcome::Stop;
            return result;
        }
        reader.Choose(meter.name);
        const std::string settings =
            std::string(port) + ":" + reader.Meter()->Settings().ModeText();
        if (kordel.OPENCOM(settings) == 0)
            return result;  // the port went away: no search on it
        Decoded decoded = reader.Decode();
        if (decoded.outcome == FrameOutcome::Stop || pump.Ending() || stopped()) {
            result.decoded.outcome = FrameOutcome::Stop;
            return result;
        }
        // Found: a frame that checks out in full (today's meter's too, whose reader takes frames
        // that only carry their positions).
        if (decoded.HasFrame() && decoded.reading) {
            result.decoded = std::move(decoded);
            result.meter = std::string(meter.name);
            result.settings = settings;
            return result;
        }
    }
    return result;
}

}  // namespace tessaro
