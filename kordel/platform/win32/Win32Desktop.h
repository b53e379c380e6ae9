// The Win32 desktop: MessageBoxA on the active window, the calling thread's key-state table,
// the tick count, and the calling thread's message queue.
#pragma once

#include "kordel/platform/Desktop.h"

namespace kordel::platform::win32 {

class Win32Desktop : public Desktop {
  public:
    void ShowInformation(const char* caption, const char* text) override;
    bool GetKeyboardState(KeyTable& keys) override;
    bool SetKeyboardState(const KeyTable& keys) override;
    std::uint32_t GetTickCount() override;
    bool DispatchNextMessage() override;
};

}  // namespace kordel::platform::win32
