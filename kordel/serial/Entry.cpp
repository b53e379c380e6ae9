// The library's entry. On Windows the system calls it on every process and thread notification
// (win32/); on Linux there are no thread notifications, so the clean-up runs when the library is
// loaded and when it is unloaded, and a port left open is closed at unload.
#include "kordel/serial/Entry.h"

#include "kordel/interface/Keyboard.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/SinglePort.h"
#include "kordel/serial/State.h"

namespace kordel {

void EntryCleanup() {
    Guarded([] {
        CLOSE_COM();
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
