#include "gui/MainWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QMenuBar>
#include <QMetaObject>
#include <QPalette>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "form/TessaroForm.h"
#include "gui/AppIcon.h"
#include "gui/GlyphCacheLabel.h"
#include "gui/PortsDialog.h"
#include "reader/MeterSearch.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

namespace {

// Places are designed in twips (1440 to the inch); 15 twips are one logical pixel.
constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}

// The designed outer size. The controls reach down to 5175 twips inside the window, more than
// this outer size leaves below the title and menu bars, so the client area is made tall enough
// for all of them (with the frames' own margin of 120 twips below the lowest one).
constexpr int kOuterWidth = 9435;
constexpr int kClientHeight = 2640 + 2535 + 120;
// The display's designed font size, at the designed size of its box.
constexpr int kValuePoints = 72;

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height) {
    return Place(new QLabel(caption, parent), name, left, top, width, height);
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, const char* text, int left, int top,
                       int width, int height) {
    return Place(new QLineEdit(text, parent), name, left, top, width, height);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height) {
    auto* button = Place(new QPushButton(caption, parent), name, left, top, width, height);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height) {
    return Place(new QGroupBox(caption, parent), name, left, top, width, height);
}

QAction* MakeItem(QMenu* menu, const char* name, const char* caption, int key = 0) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setMenuRole(QAction::NoRole);
    if (key != 0)
        action->setShortcut(QKeySequence(key));
    return action;
}

void SetTextColour(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

bool WindowDestroyedFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                              qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    // An X DestroyNotify event: response type 17, then a padding byte, the 16-bit sequence
    // number, the event window and the destroyed window. One sent by a client (top bit of the
    // type set) is not the server's report of a destroyed window and is left alone.
    constexpr std::uint8_t kDestroyNotify = 17;
    const auto* bytes = static_cast<const unsigned char*>(message);
    if (bytes[0] != kDestroyNotify)
        return false;
    std::uint32_t destroyed = 0;
    std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
    const WId own = window_.internalWinId();
    if (own == 0 || destroyed != static_cast<std::uint32_t>(own) || !window_.isVisible())
        return false;
    // Closed once the event has been handled, as if by the close box.
    QWidget* window = &window_;
    QMetaObject::invokeMethod(
        window, [window] { window->close(); }, Qt::QueuedConnection);
    return false;
}

void TwoWayCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

frmTessaro::frmTessaro() {
    setObjectName("frmTessaro");
    setWindowTitle("Read Tessaro  V1.0 Beta");
    auto* client = new QWidget(this);
    client->setObjectName("client");
    // The places were drawn for a sans-serif face of 8 points with Arial's widths.
    QFont font("Arial", 8);
    font.setStyleHint(QFont::SansSerif);
    client->setFont(font);
    setCentralWidget(client);

    Frame1 = MakeFrame(client, "Frame1", "MULTIMETER DISPLAY", 120, 360, 7095, 1935);
    lblValue = Place(new GlyphCacheLabel("0", Frame1), "lblValue", 120, 240, 6855, 1575);
    lblValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big("Arial", kValuePoints, QFont::Bold);
    big.setStyleHint(QFont::SansSerif);
    lblValue->setFont(big);
    lblValue->setAutoFillBackground(true);
    {
        QPalette palette = lblValue->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
        palette.setColor(QPalette::Window, QColor(64, 0, 64));
        lblValue->setPalette(palette);
    }

    // The unit and mode under the display, in the strip between MULTIMETER DISPLAY and DATA
    // LOGGER (no designed control of its own: no settings key).
    lblUnit = MakeLabel(client, "lblUnit", "", 120, 2310, 7095, 315);
    lblUnit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont unitFont("Arial", 10, QFont::Bold);
    unitFont.setStyleHint(QFont::SansSerif);
    lblUnit->setFont(unitFont);

    Frame2 = MakeFrame(client, "Frame2", "CONNECTION", 7320, 120, 1935, 2415);
    lblConnection = MakeLabel(Frame2, "lblConnection", "DISCONNECTED", 240, 360, 1335, 255);
    SetTextColour(lblConnection, QColor(192, 0, 0));
    cmdConnect = MakeButton(Frame2, "cmdConnect", "CONNECT", 240, 720, 1455, 375);
    cmdDisconnect = MakeButton(Frame2, "cmdDisconnect", "DISCONNECT", 240, 1200, 1455, 375);
    optComport[0] = Place(new QRadioButton("COM1", Frame2), "optComport(0)", 240, 1680, 1335, 255);
    optComport[1] = Place(new QRadioButton("COM2", Frame2), "optComport(1)", 240, 1920, 1335, 255);
    optComport[0]->setChecked(true);
    txtLink = MakeTextBox(Frame2, "txtLink", "", 1200, 1920, 495, 285);

    Frame3 = MakeFrame(client, "Frame3", "DATA LOGGER", 120, 2640, 9135, 2535);
    Label1 = MakeLabel(Frame3, "Label1", "dt/s =", 480, 360, 495, 375);
    txtInterval = MakeTextBox(Frame3, "txtInterval", "1", 1080, 360, 975, 285);
    Label2 = MakeLabel(Frame3, "Label2", "tmax/s =", 360, 720, 735, 255);
    txttmax = MakeTextBox(Frame3, "txttmax", "10000", 1080, 720, 975, 285);
    cmdStart = MakeButton(Frame3, "cmdStart", "START", 2160, 240, 855, 375);
    cmdStop = MakeButton(Frame3, "cmdStop", "STOP", 2160, 720, 855, 375);
    chkCook = Place(new TwoWayCheckBox("\"Cook\" values by function y =ax + b", Frame3), "chkCook",
                    240, 1320, 2895, 255);
    chkCook->setTristate(true);
    Label3 = MakeLabel(Frame3, "Label3", "a = ", 600, 1680, 375, 255);
    txtCookA = MakeTextBox(Frame3, "txtCookA", "1", 1080, 1680, 975, 285);
    Label4 = MakeLabel(Frame3, "Label4", "b = ", 600, 2040, 375, 255);
    txtCookB = MakeTextBox(Frame3, "txtCookB", "0", 1080, 2040, 975, 285);

    // In front of the right part of Frame3, a frame of the window of its own.
    Frame4 = MakeFrame(client, "Frame4", "DATA INFO", 3960, 2880, 4935, 1935);
    Frame4->raise();
    lbli = MakeLabel(Frame4, "lbli", "i = 0", 240, 360, 1455, 255);
    lblt = MakeLabel(Frame4, "lblt", "t = 0", 240, 600, 1455, 255);
    lbly = MakeLabel(Frame4, "lbly", "y =", 240, 840, 1935, 255);
    lbldy = MakeLabel(Frame4, "lbldy", "dy =", 240, 1080, 1935, 255);
    lblMin = MakeLabel(Frame4, "lblMin", "MIN =", 240, 1320, 1455, 255);
    lblMax = MakeLabel(Frame4, "lblMax", "MAX =", 240, 1560, 1455, 255);
    // The labels that change with every frame or sample keep their size: a new text lays out
    // nothing. Those on the window's own background paint it themselves, so that a new text
    // repaints the label alone and not the window behind it (inside a frame the style may
    // shade the background).
    for (QLabel* label : {lblValue, lbli, lblt, lbly, lbldy, lblMin, lblMax, lblUnit})
        label->setFixedSize(label->size());
    lblUnit->setAutoFillBackground(true);

    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    mnuFile = bar->addMenu("File");
    mnuFile->setObjectName("mnuFile");
    mnuExportSeriesCsv = MakeItem(mnuFile, "mnuExportSeriesCsv", "Export series as CSV...");
    mnuExit = MakeItem(mnuFile, "mnuExit", "Exit");
    mnuCopy = bar->addMenu("Copy");
    mnuCopy->setObjectName("mnuCopy");
    mnuCopyActualvalue = MakeItem(mnuCopy, "mnuCopyActualvalue", "Copy actual value", Qt::Key_F2);
    mnuCopyLoggedData = MakeItem(mnuCopy, "mnuCopyLoggedData", "Copy logged data", Qt::Key_F3);
    mnuCopyAddActual =
        MakeItem(mnuCopy, "mnuCopyAddActual", "Add actual value to clipboard", Qt::Key_F4);
    mnuSpecial = bar->addMenu("Special");
    mnuSpecial->setObjectName("mnuSpecial");
    mnuViewClipboard = MakeItem(mnuSpecial, "mnuViewClipboard", "View clipboard", Qt::Key_F5);
    mnuCreateEXCELdiagram =
        MakeItem(mnuSpecial, "mnuCreateEXCELdiagram", "Create Excel diagram", Qt::Key_F6);
    mnuOptions = bar->addMenu("Options");
    mnuOptions->setObjectName("mnuOptions");
    mnuDecSeparatorIsComma =
        MakeItem(mnuOptions, "mnuDecSeparatorIsComma", "Decimal point = comma");
    mnuDecSeparatorIsComma->setCheckable(true);
    mnuAbout = MakeItem(mnuOptions, "mnuAbout", "About...");
    // The meter and the ports after the designed items, so that those keep their places.
    mnuOptions->addSeparator();
    mnuMeter = mnuOptions->addMenu("Meter");
    mnuMeter->setObjectName("mnuMeter");
    auto* meters = new QActionGroup(mnuMeter);
    meters->setExclusive(true);
    for (const auto& meter : protocols::Meters()) {
        const QString name = QString::fromUtf8(meter.name.data(), qsizetype(meter.name.size()));
        QAction* item = mnuMeter->addAction(
            name + " - " +
            QString::fromUtf8(meter.description.data(), qsizetype(meter.description.size())));
        item->setObjectName("mnuMeter_" + name);
        item->setData(name);
        item->setCheckable(true);
        item->setMenuRole(QAction::NoRole);
        item->setChecked(meter.name == protocols::kDefaultMeter);
        meters->addAction(item);
        mnuMeterItems.push_back(item);
    }
    // The meter found on the port at the next CONNECT, kept as the one chosen.
    mnuMeter->addSeparator();
    mnuFindMeter = mnuMeter->addAction("Find my meter");
    mnuFindMeter->setObjectName("mnuFindMeter");
    mnuFindMeter->setData(QString::fromUtf8(kFindMeter.data(), qsizetype(kFindMeter.size())));
    mnuFindMeter->setToolTip(
        "At CONNECT, try each meter's line settings in turn and read the "
        "first whose frames check out");
    mnuFindMeter->setCheckable(true);
    mnuFindMeter->setMenuRole(QAction::NoRole);
    meters->addAction(mnuFindMeter);
    mnuPorts = MakeItem(mnuOptions, "mnuPorts", "Ports...");
    connect(mnuPorts, &QAction::triggered, this, [this] { ShowPortsDialog(); });
    // After the designed menus, so that they keep their places.
    mnuView = bar->addMenu("View");
    mnuView->setObjectName("mnuView");
    mnuGraph = MakeItem(mnuView, "mnuGraph", "Graph", (Qt::CTRL | Qt::Key_G).toCombined());

    // Alt and a menu's first letter opens it. The designed captions stand as they are, with no
    // '&' (programs and tests read them back as text), so the keys are shortcuts of their own;
    // inside an open menu the arrow keys and Enter choose.
    for (QMenu* menu : {mnuFile, mnuCopy, mnuSpecial, mnuOptions, mnuView}) {
        const QKeySequence key(QStringLiteral("Alt+") + menu->title().front());
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this,
                [bar, menu] { bar->setActiveAction(menu->menuAction()); });
    }

    // Tab goes through the frames as they are laid out: CONNECTION from top to bottom, then
    // DATA LOGGER's fields, its buttons, and the correction.
    QWidget* tabOrder[] = {cmdConnect, cmdDisconnect, optComport[0], optComport[1],
                           txtLink,    txtInterval,   txttmax,       cmdStart,
                           cmdStop,    chkCook,       txtCookA,      txtCookB};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    setWindowIcon(TessaroIcon());

    // The designed size is the default and the least; a larger window gives the room to the
    // display (Frame1 and lblValue grow), while CONNECTION keeps to the right edge and the
    // logger's frames to the bottom, DATA LOGGER as wide as the window.
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(lblValue)})
        stretch_.push_back({w, w->geometry(), Grow::Width | Grow::Height});
    // The unit label keeps to the display's bottom and right edge, in the strip above DATA
    // LOGGER, which moves down as far as the display grows.
    stretch_.push_back({lblUnit, lblUnit->geometry(), Grow::Width | Grow::Down});
    stretch_.push_back({Frame2, Frame2->geometry(), Grow::Right});
    stretch_.push_back({Frame3, Frame3->geometry(), Grow::Width | Grow::Down});
    stretch_.push_back({Frame4, Frame4->geometry(), Grow::Right | Grow::Down});
    // Messages of the series journal and the chart export (QtFormView::ShowStatus).
    statusBar()->setObjectName("statusBar");
    statusBar()->setSizeGripEnabled(false);

    designedClient_ = QSize(Twips(kOuterWidth), Twips(kClientHeight));
    designedValue_ = lblValue->size();
    client->setMinimumSize(designedClient_);
    client->installEventFilter(this);
    setMinimumSize(sizeHint());
    resize(sizeHint());

    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installNativeEventFilter(&destroyedFilter_);
}

bool frmTessaro::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == centralWidget()) {
        const QSize size = centralWidget()->size();
        const int dx = std::max(0, size.width() - designedClient_.width());
        const int dy = std::max(0, size.height() - designedClient_.height());
        for (const Stretch& s : stretch_) {
            QRect r = s.designed;
            if (s.grow & Grow::Right)
                r.translate(dx, 0);
            if (s.grow & Grow::Down)
                r.translate(0, dy);
            if (s.grow & Grow::Width)
                r.setWidth(r.width() + dx);
            if (s.grow & Grow::Height)
                r.setHeight(r.height() + dy);
            // A label kept at a fixed size (a new text lays out nothing) gets its new size.
            if (s.widget->minimumSize() == s.widget->maximumSize())
                s.widget->setFixedSize(r.size());
            s.widget->setGeometry(r);
        }
        // The digits grow with their box, as far as both its width and its height allow.
        const QSize box = lblValue->size();
        const qreal scale = std::min(qreal(box.width()) / designedValue_.width(),
                                     qreal(box.height()) / designedValue_.height());
        QFont font = lblValue->font();
        const qreal points = std::round(kValuePoints * std::max<qreal>(1, scale) * 2) / 2;
        if (font.pointSizeF() != points) {
            font.setPointSizeF(points);
            lblValue->setFont(font);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

frmTessaro::~frmTessaro() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(&destroyedFilter_);
}

void frmTessaro::Bind(TessaroForm& form) {
    form_ = &form;
    TessaroForm* f = &form;
    connect(cmdConnect, &QPushButton::clicked, this, [f] { f->cmdConnect_Click(); });
    connect(cmdDisconnect, &QPushButton::clicked, this, [f] { f->cmdDisconnect_Click(); });
    connect(cmdStart, &QPushButton::clicked, this, [f] { f->cmdStart_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [f] { f->cmdStop_Click(); });
    // Change and Click run for the user's edits and for values set by code alike.
    connect(txtCookA, &QLineEdit::textChanged, this, [f] { f->txtCookA_Change(); });
    connect(txtCookB, &QLineEdit::textChanged, this, [f] { f->txtCookB_Change(); });
    connect(chkCook, &QCheckBox::stateChanged, this, [f] { f->chkCook_Click(); });

    connect(mnuExportSeriesCsv, &QAction::triggered, this, [f] { f->mnuExportSeriesCsv_Click(); });
    connect(mnuExit, &QAction::triggered, this, [f] { f->mnuExit_Click(); });
    connect(mnuCopyActualvalue, &QAction::triggered, this, [f] { f->mnuCopyActualvalue_Click(); });
    connect(mnuCopyLoggedData, &QAction::triggered, this, [f] { f->mnuCopyLoggedData_Click(); });
    connect(mnuCopyAddActual, &QAction::triggered, this, [f] { f->mnuCopyAddActual_Click(); });
    connect(mnuViewClipboard, &QAction::triggered, this, [f] { f->mnuViewClipboard_Click(); });
    connect(mnuCreateEXCELdiagram, &QAction::triggered, this,
            [f] { f->mnuCreateEXCELdiagram_Click(); });
    // The handler sets the check mark itself; the toolkit's own toggle is undone first.
    QAction* comma = mnuDecSeparatorIsComma;
    connect(comma, &QAction::triggered, this, [f, comma](bool checked) {
        comma->setChecked(!checked);
        f->mnuDecSeparatorIsComma_Click();
    });
    connect(mnuAbout, &QAction::triggered, this, [f] { f->mnuAbout_Click(); });
    // The meter is the form's: chosen here, restored from the settings or the command line
    // there; the check mark shows the form's choice whenever the menu opens.
    for (QAction* item : mnuMeterItems) {
        connect(item, &QAction::triggered, this,
                [f, item] { f->SetMeter(item->data().toString().toStdString()); });
    }
    connect(mnuFindMeter, &QAction::triggered, this, [f] { f->SetMeter(kFindMeter); });
    connect(mnuMeter, &QMenu::aboutToShow, this, [this] { ShowMeterChoice(); });
    connect(mnuOptions, &QMenu::aboutToShow, this, [this] { ShowMeterChoice(); });
}

void frmTessaro::ShowMeterChoice() {
    if (form_ == nullptr)
        return;
    const QString chosen = QString::fromStdString(form_->Meter);
    for (QAction* item : mnuMeterItems)
        item->setChecked(item->data().toString() == chosen);
    mnuFindMeter->setChecked(mnuFindMeter->data().toString() == chosen);
}

void frmTessaro::ShowPortsDialog() {
    // One at a time: an open one comes to the front. A new one lists the ports as they are
    // now, and goes when it is closed.
    if (auto* open = findChild<PortsDialog*>("PortsDialog", Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new PortsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void frmTessaro::closeEvent(QCloseEvent* event) {
    event->accept();
    if (form_ == nullptr || ending_)
        return;
    int cancel = 0;
    form_->Form_Unload(cancel);
}

}  // namespace tessaro
