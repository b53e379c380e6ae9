// The library's entry on Windows. The clean-up (serial/Entry.h) runs when the process loads the
// library, where it finds nothing open, and when it unloads it, where it closes every port
// still open. Thread notifications change nothing: a host that starts and ends threads (a
// thread pool, a multimedia timer, a runtime's worker) keeps the ports it opened.
#include <windows.h>

#include "kordel/serial/Entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        kordel::EntryCleanup();
    }
    return TRUE;
}
