#include "gui/ClipboardTextAccessible.h"

#include <QScrollBar>
#include <algorithm>

#include "gui/ClipboardTextView.h"

namespace tessaro {

namespace {

QAccessibleInterface* ClipboardTextFactory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<ClipboardTextView*>(object))
        return new ClipboardTextAccessible(view);
    return nullptr;
}

}  // namespace

void InstallClipboardTextAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(ClipboardTextFactory);
        return true;
    }();
    (void)installed;
}

ClipboardTextAccessible::ClipboardTextAccessible(ClipboardTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

ClipboardTextView* ClipboardTextAccessible::View() const {
    return static_cast<ClipboardTextView*>(widget());
}

void* ClipboardTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ClipboardTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

QString ClipboardTextAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
        return widget()->window()->windowTitle();
    return QAccessibleWidget::text(type);
}

void ClipboardTextAccessible::selection(int selectionIndex, int* startOffset,
                                        int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = static_cast<int>(View()->SelectionStart());
    *endOffset = static_cast<int>(View()->SelectionEnd());
}

int ClipboardTextAccessible::selectionCount() const {
    return View()->SelectionStart() != View()->SelectionEnd() ? 1 : 0;
}

void ClipboardTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ClipboardTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        View()->SetCaretPosition(View()->CaretPosition());
}

void ClipboardTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        View()->SetSelection(startOffset, endOffset);
}

int ClipboardTextAccessible::cursorPosition() const {
    return static_cast<int>(View()->CaretPosition());
}

void ClipboardTextAccessible::setCursorPosition(int position) {
    View()->SetCaretPosition(position);
}

QString ClipboardTextAccessible::text(int startOffset, int endOffset) const {
    const QString& all = View()->Text();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, all.size());
    // An end of -1 stands for the end of the text.
    const qsizetype end =
        endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, start, all.size());
    return all.mid(start, end - start);
}

int ClipboardTextAccessible::characterCount() const {
    return static_cast<int>(View()->Text().size());
}

QRect ClipboardTextAccessible::characterRect(int offset) const {
    const QRect place = View()->CharacterRect(offset);
    return QRect(View()->viewport()->mapToGlobal(place.topLeft()), place.size());
}

int ClipboardTextAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = View()->viewport()->mapFromGlobal(point);
    if (!View()->viewport()->rect().contains(local))
        return -1;
    return static_cast<int>(View()->PositionAt(local));
}

void ClipboardTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    View()->EnsureVisible(endIndex);
    View()->EnsureVisible(startIndex);
}

QString ClipboardTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One run of plain text without attributes.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace tessaro
