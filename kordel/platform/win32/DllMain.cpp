// The library's entry on Windows: the system calls it on process attach, thread attach, thread
// detach and process detach, and it runs the same clean-up on each (serial/Entry.h).
#include <windows.h>

#include "kordel/serial/Entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    kordel::EntryCleanup();
    return TRUE;
}
