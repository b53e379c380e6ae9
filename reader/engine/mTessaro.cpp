#include "reader/engine/mTessaro.h"

namespace tessaro {

mTessaro::mTessaro(KordelFunctions& kordel, EventPump& pump, FormView& view)
    : kordel_(kordel), pump_(pump), view_(view) {}

std::string mTessaro::ReadFrame() { return "ERROR"; }
void mTessaro::StopReading() {}
void mTessaro::ClosePort() {}
std::string mTessaro::DecodeReading() { return {}; }
int mTessaro::SegmentPattern(int) const { return 0; }
int mTessaro::PatternToDigit(int) { return 0; }

}  // namespace tessaro
