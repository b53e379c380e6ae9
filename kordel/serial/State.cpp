#include "kordel/serial/State.h"

#include "kordel/serial/Port.h"

namespace kordel {

std::atomic<std::uint32_t> T0{0};
std::atomic<std::int32_t> HARD{0};

void ResetStateForTests() {
    Port::Single().ResetForTests();
    for (int i = 0; i < kSlotCount; ++i) {
        Port::Slot(i).ResetForTests();
    }
    T0 = 0;
    HARD = 0;
}

}  // namespace kordel
