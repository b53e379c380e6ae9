// Keyboard polling on the calling thread's key-state table, and the throttled dispatch of its
// pending window messages. KBHIT, KBRESET and TASTE are exported (kordel.h); MSGPUMP is internal.
// Every call here takes the one keyboard lock; TASTE takes it anew for each look.
#pragma once

#include <cstdint>

namespace kordel {

// Key codes that are never counted and never cleared: the mouse buttons, Shift, and the three
// lock keys (whose toggle state thus survives).
bool IsExemptKey(int code);

// Dispatches every waiting message, at most once per 10 ms of the 16-bit tick (low 16 bits of
// the tick count, differences modulo 65536). 1 when it dispatched, 0 when it skipped.
std::int32_t MSGPUMP();

// The key-state steps of KBHIT and KBRESET without the exports' terminal set-up; the entry's
// clean-up runs KbHit.
std::int32_t KbHit();
std::int32_t KbReset();

// The desktop's keyboard set-up that the exports run first (Desktop::WatchKeyboard).
void WatchKeyboard();

// The time of the last dispatch, for tests.
std::uint16_t LastDispatchForTests();
void ResetKeyboardForTests();

}  // namespace kordel
