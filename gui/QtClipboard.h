// The system clipboard, plain text, through QClipboard.
#pragma once

#include "reader/Interfaces.h"

namespace tessaro {

class QtClipboard : public Clipboard {
  public:
    void Clear() override;
    std::string GetText() override;
    void SetText(const std::string& text) override;
};

}  // namespace tessaro
