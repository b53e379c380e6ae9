// The clipboard viewer: a second top-level window (no owner, not modal) with one multi-line
// text box (read-only, both scroll bars, no wrapping, fast for a text of any length). It has no
// code of its own: it does not resize its text box, and nothing in it writes back to the
// clipboard.
#pragma once

#include <QWidget>
#include <string_view>

#include "gui/ClipboardTextView.h"

namespace tessaro {

class frmClipboard : public QWidget {
  public:
    frmClipboard();

    // "View clipboard": shows the window (again, if the user closed it), brings it to the
    // front, then sets the text box to the clipboard's current text.
    void ShowText(std::string_view text);

    ClipboardTextView* txtClipboard;
};

}  // namespace tessaro
