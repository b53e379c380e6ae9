#include "gui/ClipboardTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "gui/ClipboardTextAccessible.h"

namespace tessaro {

namespace {
constexpr int kTabColumns = 8;
constexpr int kMargin = 4;
// No line is laid out wider than this; the view has no wrapping.
constexpr qreal kUnboundedWidth = 1 << 24;
}  // namespace

ClipboardTextView::ClipboardTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallClipboardTextAccessible();
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    option_.setWrapMode(QTextOption::NoWrap);
    UpdateScrollBars();
}

void ClipboardTextView::setPlainText(const QString& text) {
    const QString old = text_;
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
    caret_ = anchor_ = 0;
    dragging_ = false;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, text_);
        QAccessible::updateAccessibility(&event);
    }
}

QString ClipboardTextView::Line(int index) const {
    if (index < 0 || index >= blockCount())
        return {};
    return text_.mid(LineStart(index), LineEnd(index) - LineStart(index));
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

QString ClipboardTextView::SelectedText() const {
    return text_.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

int ClipboardTextView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

int ClipboardTextView::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int ClipboardTextView::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

int ClipboardTextView::LineOf(qsizetype position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<int>(std::max<std::ptrdiff_t>(0, after - starts_.begin() - 1));
}

qsizetype ClipboardTextView::Keep(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, text_.size());
    const int line = LineOf(position);
    return std::min(position, LineEnd(line));  // a position in a line break is the line's end
}

qsizetype ClipboardTextView::NextPosition(qsizetype position) const {
    const int line = LineOf(position);
    if (position < LineEnd(line))
        return position + 1;
    return line + 1 < blockCount() ? LineStart(line + 1) : position;
}

qsizetype ClipboardTextView::PreviousPosition(qsizetype position) const {
    const int line = LineOf(position);
    if (position > LineStart(line))
        return position - 1;
    return line > 0 ? LineEnd(line - 1) : position;
}

qsizetype ClipboardTextView::SameColumn(qsizetype position, int line) const {
    line = std::clamp(line, 0, blockCount() - 1);
    const qsizetype column = position - LineStart(LineOf(position));
    return std::min(LineStart(line) + column, LineEnd(line));
}

void ClipboardTextView::LayOut(QTextLayout& layout, int line) const {
    QTextOption option = option_;
    option.setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
    layout.setText(Line(line));
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (row.isValid())
        row.setLineWidth(kUnboundedWidth);
    layout.endLayout();
}

void ClipboardTextView::SetSelection(qsizetype anchor, qsizetype caret, bool scroll) {
    anchor = Keep(anchor);
    caret = Keep(caret);
    if (anchor == anchor_ && caret == caret_) {
        if (scroll)
            EnsureVisible(caret_);
        return;
    }
    const bool hadSelection = anchor_ != caret_;
    anchor_ = anchor;
    caret_ = caret;
    if (scroll)
        EnsureVisible(caret_);
    viewport()->update();
    if (QAccessible::isActive()) {
        if (hadSelection || anchor_ != caret_) {
            QAccessibleTextSelectionEvent event(this, static_cast<int>(SelectionStart()),
                                                static_cast<int>(SelectionEnd()));
            event.setCursorPosition(static_cast<int>(caret_));
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextCursorEvent event(this, static_cast<int>(caret_));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void ClipboardTextView::Copy() const {
    if (SelectionStart() == SelectionEnd())
        return;
    QGuiApplication::clipboard()->setText(SelectedText());
}

QRect ClipboardTextView::CharacterRect(qsizetype position) const {
    position = Keep(position);
    const int line = LineOf(position);
    QTextLayout layout;
    LayOut(layout, line);
    const QTextLine row = layout.lineAt(0);
    const int column = static_cast<int>(position - LineStart(line));
    const qreal left = row.cursorToX(column);
    const qreal right = column < layout.text().size()
                            ? row.cursorToX(column + 1)
                            : left + fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int x = kMargin - horizontalScrollBar()->value();
    const int y = (line - FirstVisibleLine()) * LineHeight();
    return QRect(x + static_cast<int>(left), y, std::max(1, static_cast<int>(right - left)),
                 LineHeight());
}

qsizetype ClipboardTextView::PositionAt(QPoint point) const {
    const int line = std::clamp(
        FirstVisibleLine() + (point.y() < 0 ? -1 : point.y() / LineHeight()), 0, blockCount() - 1);
    QTextLayout layout;
    LayOut(layout, line);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return LineStart(line) + layout.lineAt(0).xToCursor(x);
}

void ClipboardTextView::EnsureVisible(qsizetype position) {
    const int line = LineOf(Keep(position));
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(line);
    else if (line >= vertical->value() + VisibleLines())
        vertical->setValue(line - VisibleLines() + 1);
    const QRect place = CharacterRect(position);
    QScrollBar* horizontal = horizontalScrollBar();
    if (place.left() < 0)
        horizontal->setValue(horizontal->value() + place.left() - kMargin);
    else if (place.right() >= viewport()->width())
        horizontal->setValue(horizontal->value() + place.right() - viewport()->width() + kMargin);
}

void ClipboardTextView::UpdateScrollBars() {
    const int visible = VisibleLines();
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
    const qsizetype from = SelectionStart(), to = SelectionEnd();
    const bool focused = hasFocus();
    QTextCharFormat selected;
    selected.setBackground(
        palette().brush(focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    selected.setForeground(palette().brush(focused ? QPalette::Active : QPalette::Inactive,
                                           QPalette::HighlightedText));
    const int space = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < count && first + i < blockCount(); ++i) {
        const int line = first + i;
        const QPointF origin(x, i * height);
        QTextLayout layout;
        LayOut(layout, line);
        QList<QTextLayout::FormatRange> ranges;
        const qsizetype start = LineStart(line), end = LineEnd(line);
        if (from < to && from <= end && to > start) {
            const qsizetype a = std::max(from, start), b = std::min(to, end);
            if (b > a)
                ranges.append({static_cast<int>(a - start), static_cast<int>(b - a), selected});
            // The line break is selected too: a blank's width of highlight after the text.
            if (to > end && line + 1 < blockCount()) {
                const qreal after = layout.lineAt(0).cursorToX(static_cast<int>(end - start));
                painter.fillRect(QRectF(origin.x() + after, origin.y(), space, height),
                                 selected.background());
            }
        }
        layout.draw(&painter, origin, ranges);
        if (focused && caret_ >= start && caret_ <= end)
            layout.drawCursor(&painter, origin, static_cast<int>(caret_ - start));
    }
}

void ClipboardTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const int line = LineOf(caret_);
    qsizetype to = caret_;
    switch (event->key()) {
        case Qt::Key_Left:
            to = !extend && anchor_ != caret_ ? SelectionStart() : PreviousPosition(caret_);
            break;
        case Qt::Key_Right:
            to = !extend && anchor_ != caret_ ? SelectionEnd() : NextPosition(caret_);
            break;
        case Qt::Key_Up:
            to = SameColumn(caret_, line - 1);
            break;
        case Qt::Key_Down:
            to = SameColumn(caret_, line + 1);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const int page = event->key() == Qt::Key_PageUp ? -VisibleLines() : VisibleLines();
            // From the caret while it is in view; from the view's top when the view was
            // scrolled away from it.
            const int first = FirstVisibleLine();
            const bool inView = line >= first && line < first + VisibleLines();
            to = SameColumn(inView ? caret_ : LineStart(first), (inView ? line : first) + page);
            // The view turns a page too, so that the caret keeps its place in it.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            break;
        }
        case Qt::Key_Home:
            to = whole ? 0 : LineStart(line);
            break;
        case Qt::Key_End:
            to = whole ? text_.size() : LineEnd(line);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    SetSelection(extend ? anchor_ : to, to);
}

void ClipboardTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qsizetype at = PositionAt(event->position().toPoint());
    SetSelection(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
    dragging_ = true;
}

void ClipboardTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    SetSelection(anchor_, PositionAt(event->position().toPoint()));
}

void ClipboardTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ClipboardTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // A double-click selects the word (a number, a time stamp) under the pointer.
    const qsizetype at = PositionAt(event->position().toPoint());
    const int line = LineOf(at);
    auto inWord = [this](qsizetype i) {
        const QChar c = text_[i];
        return !c.isSpace();
    };
    qsizetype a = at, b = at;
    while (a > LineStart(line) && inWord(a - 1))
        --a;
    while (b < LineEnd(line) && inWord(b))
        ++b;
    SetSelection(a, b);
}

void ClipboardTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction("Copy", QKeySequence::Copy, [this] { Copy(); });
    copy->setEnabled(SelectionStart() != SelectionEnd());
    menu.addAction("Select All", QKeySequence::SelectAll, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

void ClipboardTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ClipboardTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace tessaro
