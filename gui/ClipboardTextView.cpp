#include "gui/ClipboardTextView.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace tessaro {

namespace {
constexpr int kTabColumns = 8;
constexpr int kMargin = 4;
}  // namespace

ClipboardTextView::ClipboardTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    UpdateScrollBars();
}

void ClipboardTextView::setPlainText(const QString& text) {
    text_ = text;
    starts_.clear();
    ends_.clear();
    widestColumns_ = 0;
    const QChar* data = text_.constData();
    const qsizetype n = text_.size();
    qsizetype start = 0, columns = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == '\n' || c == '\r') {
            starts_.push_back(start);
            ends_.push_back(i);
            widestColumns_ = std::max(widestColumns_, columns);
            columns = 0;
            if (c == '\r' && i + 1 < n && data[i + 1].unicode() == '\n')
                ++i;
            start = i + 1;
        } else if (c == '\t') {
            columns = (columns / kTabColumns + 1) * kTabColumns;
        } else {
            ++columns;
        }
    }
    starts_.push_back(start);
    ends_.push_back(n);
    widestColumns_ = std::max(widestColumns_, columns);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString ClipboardTextView::Line(int index) const {
    if (index < 0 || index >= blockCount())
        return {};
    const auto i = static_cast<std::size_t>(index);
    return text_.mid(starts_[i], ends_[i] - starts_[i]);
}

QString ClipboardTextView::toPlainText() const {
    QString text;
    text.reserve(text_.size());
    for (int i = 0; i < blockCount(); ++i) {
        if (i > 0)
            text += '\n';
        text += Line(i);
    }
    return text;
}

int ClipboardTextView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

int ClipboardTextView::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

void ClipboardTextView::UpdateScrollBars() {
    const int visible = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setRange(0, std::max(0, blockCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const qsizetype widest =
        widestColumns_ * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * kMargin;
    const int width = static_cast<int>(std::min<qsizetype>(widest, 1 << 24));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4);
}

void ClipboardTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ClipboardTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = LineHeight();
    const int first = FirstVisibleLine();
    const int count = viewport()->height() / height + 2;
    const int x = kMargin - horizontalScrollBar()->value();
    const int width = viewport()->width() + horizontalScrollBar()->value() + kMargin;
    const int tab = fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kTabColumns;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tab);
    for (int i = 0; i < count && first + i < blockCount(); ++i) {
        const QRectF place(x, i * height, width, height);
        painter.drawText(place, Line(first + i), option);
    }
}

}  // namespace tessaro
