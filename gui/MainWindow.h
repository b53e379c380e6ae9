// The main window: every control at its designed place, the menus, and the wiring of each
// control's event to the matching handler of the engine (TessaroForm).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

namespace tessaro {

class TessaroForm;

// A check box with three states (2 greyed, set by code) that a user's click only turns on and
// off, as the correction's check box behaves.
class TwoWayCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override;
};

// Watches the window system's events for the destruction of one window by another client
// (under X, a window that is destroyed instead of being asked to close). The window is then
// closed as its close box does, so the program saves its settings and ends instead of running
// on without a window.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
  public:
    explicit WindowDestroyedFilter(QWidget& window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QWidget& window_;
};

class frmTessaro : public QMainWindow {
  public:
    frmTessaro();
    ~frmTessaro() override;

    // Connects every control and menu item to its handler on form, and closing the window to
    // Form_Unload.
    void Bind(TessaroForm& form);
    // Set once the program is ending: closing the window then only closes it.
    void SetEnding() { ending_ = true; }
    // Checks the item of Options > Meter that names the form's meter.
    void ShowMeterChoice();

    QGroupBox* Frame1;
    QLabel* lblValue;
    QGroupBox* Frame2;
    QLabel* lblConnection;
    QPushButton* cmdConnect;
    QPushButton* cmdDisconnect;
    std::array<QRadioButton*, 2> optComport;
    QLineEdit* txtLink;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLineEdit* txtInterval;
    QLabel* Label2;
    QLineEdit* txttmax;
    QPushButton* cmdStart;
    QPushButton* cmdStop;
    TwoWayCheckBox* chkCook;
    QLabel* Label3;
    QLineEdit* txtCookA;
    QLabel* Label4;
    QLineEdit* txtCookB;
    QGroupBox* Frame4;
    QLabel* lbli;
    QLabel* lblt;
    QLabel* lbly;
    QLabel* lbldy;
    QLabel* lblMin;
    QLabel* lblMax;
    QLabel* lblUnit;  // the unit and mode of the display (TessaroForm::DisplayUnit)

    QMenu* mnuFile;
    QAction* mnuExportSeriesCsv;
    QAction* mnuExit;
    QMenu* mnuCopy;
    QAction* mnuCopyActualvalue;
    QAction* mnuCopyLoggedData;
    QAction* mnuCopyAddActual;
    QMenu* mnuSpecial;
    QAction* mnuViewClipboard;
    QAction* mnuCreateEXCELdiagram;
    QMenu* mnuOptions;
    QAction* mnuDecSeparatorIsComma;
    // Options > Meter: one check item per meter the program reads (protocols::Meters()), the
    // one the next CONNECT reads checked.
    QMenu* mnuMeter;
    std::vector<QAction*> mnuMeterItems;
    // Options > Meter > Find my meter: the meter is found at the next CONNECT (--meter auto).
    QAction* mnuFindMeter;
    QAction* mnuPorts;  // Options > Ports...: which devices COM1 and COM2 are (PortsDialog)
    QAction* mnuAbout;
    QMenu* mnuView;
    QAction* mnuGraph;  // the live graph (gui/LiveViews.h)

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Lays the controls out again when the client area is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPortsDialog();

    // How a control follows a client area larger than designed: by the extra width (dx) and
    // height (dy) it grows or moves.
    enum Grow { Width = 1, Height = 2, Right = 4, Down = 8 };
    struct Stretch {
        QWidget* widget;
        QRect designed;
        int grow;
    };
    std::vector<Stretch> stretch_;
    QSize designedClient_;
    QSize designedValue_;  // lblValue's box at the designed size, for its font's growth

    TessaroForm* form_ = nullptr;
    bool ending_ = false;
    WindowDestroyedFilter destroyedFilter_{*this};
};

}  // namespace tessaro
