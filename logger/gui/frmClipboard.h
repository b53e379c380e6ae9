// The clipboard viewer: a second top-level window with one multi-line text box.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

namespace tessaro {

class frmClipboard : public QWidget {
public:
    frmClipboard();
    QPlainTextEdit* txtClipboard;
};

}  // namespace tessaro
