// The label under the big display: the unit of the number the display shows, and what the meter
// shows beside its digits, as one line of text for the window and tessaro-cli alike.
//
// The display shows the reading in the base unit (-.001234 for the meter's -1.234 mV), so the
// label names the base unit and never a prefix the number does not carry. Words, in this order,
// separated by one blank:
//   1. "OL" when the display shows an overload: a digit shows the L of OL (the reading itself
//      then reads 0, as the window's decoder has always read it). A meter that shows another
//      word for it gives that word ("UL" for an underload).
//   2. The unit without its prefix: "V", "Ω", "F", "Hz", "%", "°C".
//   3. The annunciators lit, by AnnunciatorName (reader/protocols/Reading.h), in its order:
//      AC DC AUTO MANU HOLD REL MIN MAX PMIN PMAX DIODE BEEP LOWBAT APO LPF. Today's meter
//      lights AC, DC, AUTO, HOLD, REL (its delta), DIODE, BEEP and LOWBAT.
//   4. When the meter lights a prefix, its own scale in parentheses: its digits as it shows
//      them with the prefix and unit, for the user who compares with the meter: "(−1.234 mV)",
//      "(OL MΩ)".
// For example "V DC AUTO (−1.234 mV)", "OL Ω (OL MΩ)", "V DIODE", "Ω BEEP", "Hz"; "" when there
// is no frame.
//
// Two scripts, with the same words: Unicode (UTF-8) for the window, with "Ω", "µ", "°" and the
// minus sign "−"; and Ascii for tessaro-cli, the files it writes and anything else that cannot
// take UTF-8, with "Ohm", "u", "deg" and "-" in their place ("kOhm", "uF", "degC"), as UnitName
// and PrefixName write them.
#pragma once

#include <optional>
#include <string>

#include "reader/protocols/FrameFormat.h"
#include "reader/protocols/Reading.h"

namespace tessaro {

enum class LabelScript { Unicode, Ascii };

// The label of a decoded reading; no reading (no frame) gives "".
std::string ReadingLabel(const std::optional<protocols::Reading>& reading,
                         LabelScript script = LabelScript::Unicode);

// The label of today's frame in the cells mTessaro keeps (FrameBytes); no cells (no frame: the
// reading text is empty) give "". A frame that checks out gives the label of its lcd14 reading.
// A frame lcd14 refuses still decodes in the window, so its label shows what it lights all the
// same, in frame order: its units ("A V DC" for m, A and V), OL when a digit shows the L, and
// the prefixes it lights with the first unit in parentheses, without digits ("Ω AUTO (kMΩ)").
std::string FrameLabel(const std::optional<frames::Cells>& cells,
                       LabelScript script = LabelScript::Unicode);

}  // namespace tessaro
