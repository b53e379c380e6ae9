#include "logger/gui/frmClipboard.h"

namespace tessaro {

namespace {
constexpr int Twips(int twips) { return twips / 15; }
}  // namespace

frmClipboard::frmClipboard() : txtClipboard(new QPlainTextEdit(this)) {
    setObjectName("frmClipboard");
    setWindowTitle("View Clipboard");
    resize(Twips(4440), Twips(6510));
    txtClipboard->setObjectName("txtClipboard");
    txtClipboard->setGeometry(0, 0, Twips(4455), Twips(6495));
    txtClipboard->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtClipboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtClipboard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

}  // namespace tessaro
