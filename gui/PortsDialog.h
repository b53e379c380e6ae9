// Options > Ports...: this machine's serial ports (ports/SerialPorts.h) with what identifies
// each, and the choice of the device that COM1 and COM2 are. The choice goes to ports.conf
// (kordel::portmap::WritePortsConf), which the library reads at every open, so it counts from
// the next CONNECT; the file's other lines stay. Refresh lists the ports again (an adapter
// plugged in meanwhile appears) and keeps the choices made so far. Not modal: the live loop
// reads on while it is open.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace tessaro {

class PortsDialog : public QDialog {
  public:
    using Lister = std::function<std::vector<ports::SerialPort>()>;

    // `list` gives the ports (the machine's own by default), `confFile` is the ports.conf that
    // is read and written (the user's by default).
    explicit PortsDialog(QWidget* parent, Lister list = ports::ListSerialPorts,
                         std::string confFile = DefaultConfFile());

    // Lists the ports again; each COM port keeps its choice (a device that went away stays
    // offered, marked missing).
    void Refresh();
    // Writes the choices to ports.conf. False, after a message box saying why, when it cannot.
    bool Save();
    // The device chosen for COM1 (0) or COM2 (1); empty for the default /dev/ttyS(n-1).
    std::string Choice(int index) const;

    static std::string DefaultConfFile();

    QTreeWidget* portList;
    std::array<QComboBox*, 2> comChoice;
    QLabel* note;
    QPushButton* refreshButton;
    QDialogButtonBox* buttons;

  private:
    void FillChoice(int index, const std::string& keep);

    Lister list_;
    std::string confFile_;
    std::vector<ports::SerialPort> ports_;
};

}  // namespace tessaro
