#include "gui/ClipboardViewer.h"

#include <QPalette>
#include <QString>

namespace tessaro {

namespace {
// Places and sizes are designed in twips; 15 twips are one pixel at 96 dots per inch.
constexpr int Twips(int twips) {
    return twips / 15;
}
}  // namespace

frmClipboard::frmClipboard() : txtClipboard(new ClipboardTextView(this)) {
    setObjectName("frmClipboard");
    setWindowTitle("View Clipboard");
    setBackgroundRole(QPalette::Window);  // the system window colour
    setAutoFillBackground(true);
    resize(Twips(4440), Twips(6510));

    txtClipboard->setObjectName("txtClipboard");
    txtClipboard->setGeometry(0, 0, Twips(4455), Twips(6495));
    // Multi-line with both scroll bars: long lines scroll instead of wrapping.
    txtClipboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtClipboard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void frmClipboard::ShowText(std::string_view text) {
    show();
    raise();
    activateWindow();
    txtClipboard->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tessaro
