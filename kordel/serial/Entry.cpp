// The library's entry: the clean-up runs when the library is loaded and when it is unloaded, so
// a port left open is closed at unload. On Windows DllMain runs it (win32/), on Linux the
// constructor and destructor below.
#include "kordel/serial/Entry.h"

#include "kordel/interface/Keyboard.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

namespace kordel {

void EntryCleanup() {
    Guarded([] {
        Port::Single().Close();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            Port::Slot(slot).Close();
        }
        // Clears the recorded key presses and lets pending messages be handled; the result
        // does not matter here.
        KbHit();
    });
}

}  // namespace kordel

#if !defined(_WIN32)
namespace {

__attribute__((constructor)) void KordelLoaded() {
    kordel::EntryCleanup();
}

__attribute__((destructor)) void KordelUnloaded() {
    kordel::EntryCleanup();
}

}  // namespace
#endif
