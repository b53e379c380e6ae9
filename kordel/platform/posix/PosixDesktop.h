// The POSIX desktop: the message box is one line on standard error; the key-state table is the
// library's own, fed by the controlling terminal; there are no window messages apart from the
// terminal's key bytes. The library's keyboard calls use it one at a time.
#pragma once

#include "kordel/platform/Desktop.h"
#include "kordel/platform/posix/TerminalKeyboard.h"

namespace kordel::platform::posix {

class PosixDesktop : public Desktop {
  public:
    void ShowInformation(const char* caption, const char* text) override;
    bool GetKeyboardState(KeyTable& keys) override;
    bool SetKeyboardState(const KeyTable& keys) override;
    std::uint32_t GetTickCount() override;
    bool DispatchNextMessage() override;
    void WatchKeyboard() override;

  private:
    KeyTable keys_ = {};
    TerminalKeyboard terminal_;
};

}  // namespace kordel::platform::posix
