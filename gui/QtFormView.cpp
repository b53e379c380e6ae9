#include "gui/QtFormView.h"

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "gui/ClipboardViewer.h"
#include "gui/ElidedLabel.h"
#include "gui/MainWindow.h"
#include "gui/QtEventPump.h"

namespace tessaro {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtFormView::QtFormView(frmTessaro& window, QtEventPump& pump) : window_(window), pump_(pump) {}

QtFormView::~QtFormView() = default;

QObject* QtFormView::Find(std::string_view control) const {
    std::string name(control);
    auto it = cache_.find(name);
    if (it != cache_.end())
        return it->second;
    QObject* found = window_.findChild<QObject*>(QString::fromStdString(name));
    if (found == nullptr) {
        // A name the window lacks is a fault of the code that names it (a misspelt control):
        // it ends the program here, in every build, instead of being ignored unseen.
        qFatal("QtFormView: the main window has no control named \"%s\"", name.c_str());
    }
    cache_.emplace(name, found);
    return found;
}

std::string QtFormView::Text(std::string_view control) const {
    QObject* o = Find(control);
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        text = e->text();
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        text = l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        text = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        text = g->title();
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        text = a->text();
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        text = m->title();
    }
    return text.toStdString();
}

void QtFormView::SetText(std::string_view control, std::string_view text) {
    const QString t = ToQString(text);
    QObject* o = Find(control);
    if (auto* l = qobject_cast<QLabel*>(o)) {
        if (l->text() == t)
            return;  // nothing to draw
        // A new display is drawn by the next pump, at once.
        l->setText(t);
        pump_.ControlChanged();
        return;
    }
    pump_.ControlChanged();
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(t);  // raises textChanged, and so the box's Change handler
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(t);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(t);
    }
}

int QtFormView::Value(std::string_view control) const {
    QObject* o = Find(control);
    if (auto* c = qobject_cast<QCheckBox*>(o)) {
        switch (c->checkState()) {
            case Qt::Checked:
                return 1;
            case Qt::PartiallyChecked:
                return 2;
            default:
                return 0;
        }
    }
    if (auto* r = qobject_cast<QRadioButton*>(o))
        return r->isChecked() ? 1 : 0;
    if (auto* a = qobject_cast<QAction*>(o))
        return a->isChecked() ? 1 : 0;
    return 0;
}

void QtFormView::SetValue(std::string_view control, int value) {
    QObject* o = Find(control);
    if (auto* c = qobject_cast<QCheckBox*>(o)) {
        // raises stateChanged, and so the Click handler, when the state changes
        c->setCheckState(value == 1   ? Qt::Checked
                         : value == 2 ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
    } else if (auto* r = qobject_cast<QRadioButton*>(o)) {
        if (value != 0) {
            r->setChecked(true);
        } else if (r->isChecked()) {
            // The selected button of a group refuses to clear itself; here it is cleared on
            // purpose, leaving no button of the group selected.
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        a->setChecked(value != 0);
    }
}

void QtFormView::SetForeColor(std::string_view control, Rgb colour) {
    auto* w = qobject_cast<QWidget*>(Find(control));
    if (w == nullptr)
        return;
    QPalette palette = w->palette();
    const QColor c(colour.r, colour.g, colour.b);
    if (palette.color(QPalette::WindowText) == c)
        return;
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

int QtFormView::MsgBox(std::string_view prompt, int style, std::string_view title) {
    return MsgBoxInformative(prompt, {}, style, title);
}

int QtFormView::MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                                  std::string_view title) {
    const bool yesNo = (style & vbYesNo) == vbYesNo;
    if (unattended_) {
        // The engine's own bytes, lines ending in LF.
        std::string said(prompt);
        if (!informative.empty())
            said.append("\n").append(informative);
        for (std::size_t at; (at = said.find("\r\n")) != std::string::npos;)
            said.erase(at, 1);
        std::fprintf(stderr, "tessaro: %s\n", said.c_str());
        std::fflush(stderr);
        if (!pump_.Ending()) {
            std::replace(said.begin(), said.end(), '\n', ' ');
            ShowStatus(said, {});
        }
        return yesNo ? vbNo : vbOK;
    }
    if (pump_.Ending())
        return yesNo ? vbNo : vbOK;
    QString text = ToQString(prompt);
    text.replace("\r\n", "\n");
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if ((style & vbCritical) == vbCritical) {
        icon = QMessageBox::Critical;
    } else if ((style & vbInformation) == vbInformation) {
        icon = QMessageBox::Information;
    }
    QMessageBox box(icon, title.empty() ? QString("Tessaro") : ToQString(title), text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, &window_);
    box.setObjectName("MsgBox");
    if (!informative.empty())
        box.setInformativeText(ToQString(informative));
    const int pressed = box.exec();
    if (yesNo)
        return pressed == QMessageBox::Yes ? vbYes : vbNo;
    return vbOK;
}

void QtFormView::ShowClipboardViewer(std::string_view text) {
    if (!viewer_)
        viewer_ = std::make_unique<frmClipboard>();  // no owner, not modal
    viewer_->ShowText(text);
}

void QtFormView::ShowStatus(std::string_view text, std::string_view folder) {
    QStatusBar* bar = window_.statusBar();
    auto* message = bar->findChild<ElidedLabel*>("statusMessage");
    auto* open = bar->findChild<QLabel*>("statusOpenFolder");
    if (message == nullptr) {
        message = new ElidedLabel(bar);
        message->setObjectName("statusMessage");
        bar->addWidget(message, 1);
        open = new QLabel(bar);
        open->setObjectName("statusOpenFolder");
        QObject::connect(open, &QLabel::linkActivated,
                         [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
        bar->addPermanentWidget(open);
    }
    if (folder.empty()) {
        open->clear();
        open->hide();
    } else {
        const QString url = QUrl::fromLocalFile(ToQString(folder)).toString();
        open->setText("<a href=\"" + url.toHtmlEscaped() + "\">Open folder</a>");
        open->setToolTip(ToQString(folder));
        open->show();
    }
    // The message takes the bar's room beside the link, the device and the frame counts; a
    // path in it (from the folder it names on) is shortened from the left when the room is
    // short, so the file's name stays whole.
    const QString full = ToQString(text);
    const qsizetype at = folder.empty() ? -1 : full.indexOf(ToQString(folder));
    if (at < 0)
        message->SetMessage(full);
    else
        message->SetMessage(full.left(at), full.mid(at));
}

std::string QtFormView::AskSaveFileName(std::string_view title, std::string_view suggested) {
    if (pump_.Ending())
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(&window_, ToQString(title), QDir(folder).filePath(ToQString(suggested)),
                       "CSV files (*.csv);;All files (*)");
    dialog.setObjectName("SaveFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("csv");
    if (dialog.exec() != QDialog::Accepted || pump_.Ending() || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void QtFormView::ShowProgress(std::string_view text, std::shared_ptr<BackgroundWork> work) {
    auto* dialog = new QProgressDialog(ToQString(text), "Cancel", 0, 1000, &window_);
    dialog->setObjectName("ProgressDialog");
    dialog->setWindowTitle("Tessaro");
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(300);  // a short write shows no dialog at all
    dialog->setValue(0);
    QObject::connect(dialog, &QProgressDialog::canceled, [work] { work->Cancel(); });
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, work] {
        if (!work->Finished()) {
            if (!dialog->wasCanceled())
                dialog->setValue(static_cast<int>(work->Progress() * 1000));
            return;
        }
        poll->stop();
        dialog->hide();
        dialog->deleteLater();
        work->Finish();
    });
    poll->start(100);
}

void QtFormView::EndProgram() {
    pump_.SetEnding();
    window_.SetEnding();
    // A message box, file dialog or progress dialog that is open returns now; the handler that
    // opened it sees the program ending.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
    if (viewer_)
        viewer_->close();
    window_.close();
    // The application's event loop ends once the handlers on the stack have returned; the
    // program then ends normally, so the desktop's clipboard manager can take over the clipboard.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

}  // namespace tessaro
