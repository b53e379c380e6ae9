// The key-state table of the POSIX desktop, fed from the controlling terminal.
//
// Linux has no per-thread key-state table or window message queue. Here the "messages" are the
// bytes the user types on the controlling terminal: once Watch() has set the terminal up, each
// byte that TakeKey() reads marks the virtual-key code it stands for in the table. Watch()
// switches standard input to unbuffered input without echo only when it is a terminal and this
// process is in its foreground (a background process would be stopped by the change); the
// terminal's settings are put back when the program exits, when the library is unloaded, and
// when Ctrl-C or another signal ends the process (for the signals the program leaves at their
// default action).
#pragma once

#include <cstdint>

namespace kordel::platform::posix {

// The virtual-key codes a byte from the terminal stands for: the key, and the Control key
// (17) as modifier for Ctrl-letters (else 0). Never one of the exempt codes (Shift, the mouse
// buttons, the lock keys), which a terminal cannot report.
struct TerminalKey {
    std::uint8_t key = 0;
    std::uint8_t modifier = 0;

    bool operator==(const TerminalKey&) const = default;
};
TerminalKey VirtualKeyOf(unsigned char byte);

class TerminalKeyboard {
  public:
    // Sets the terminal up on the first call that finds it usable; later calls do nothing.
    void Watch();
    // Reads one waiting byte without blocking; false when none is waiting or not watching.
    bool TakeKey(TerminalKey& key);
    bool Watching() const { return watching_; }

  private:
    bool watching_ = false;
};

}  // namespace kordel::platform::posix
