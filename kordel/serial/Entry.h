// The entry's clean-up, run when the library is loaded and when it is unloaded (never on a
// thread's start or end, which leaves the ports open): closes the single port (and resets HARD),
// then empties the slots 0 to 7 in ascending order, then runs KBHIT's key-state clean-up and
// message dispatch. It never fails.
#pragma once

namespace kordel {

void EntryCleanup();

}  // namespace kordel
