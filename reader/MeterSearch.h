// Finding the meter on a port: each meter's line settings and framing in turn, for one read's
// time each (ReadFrame's limits: as long as 11 read time-outs take, about two frames of a meter
// that sends over and over; a polled meter is asked first), until one meter's frame checks out.
// No meter names which driver it needs; the port tells. Seven meters take about eight seconds
// on a silent line, less where one is found.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "reader/FrameReader.h"
#include "reader/Interfaces.h"

namespace tessaro {

// The meter name that asks for the search (--meter auto, Options > Meter > Find my meter).
inline constexpr std::string_view kFindMeter = "auto";

struct MeterSearchResult {
    // Frame: the first frame of the meter found, decoded; Stop: the search was stopped (a stop
    // request, the program's end, or `stopped` said so); NoFrame: no meter was found, or the
    // port could not be opened again for the next meter's settings.
    Decoded decoded;
    std::string meter;     // the meter found: its name in protocols::Meters()
    std::string settings;  // the settings text its port is open with ("COM1:2400,N,8,1")
};

// Tries every meter of protocols::Meters() on `port` ("COM1"): opens the port with the meter's
// settings (OPENCOM closes the port first), has `reader` read with it, and ends at the first
// meter whose frame checks out; `reader` then reads that meter on the port left open. `stopped`
// is asked after every try (a DISCONNECT came). Nothing of the meters tried is a value: only
// the frame of the meter found is decoded.
MeterSearchResult FindMeter(KordelFunctions& kordel, EventPump& pump, mTessaro& reader,
                            std::string_view port, const std::function<bool()>& stopped);

}  // namespace tessaro
