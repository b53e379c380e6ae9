// Options > Ports...: this machine's serial ports (ports/SerialPorts.h) and USB HID serial
// cables (ports/HidPort.h) with what identifies each, and the choice of the device that COM1
// and COM2 are: a serial port, or a cable (the line COM1=HID1, which Tessaro's programs read
// through the cable). The choice goes to ports.conf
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

#include "ports/HidPort.h"
#include "ports/SerialPorts.h"

namespace tessaro {

class PortsDialog : public QDialog {
  public:
    using Lister = std::function<std::vector<ports::SerialPort>()>;
    using CableLister = std::function<std::vector<ports::HidCableEntry>()>;

    // `list` gives the ports and `cables` the USB HID cables (the machine's own by default),
    // `confFile` is the ports.conf that is read and written (the user's by default).
    explicit PortsDialog(QWidget* parent, Lister list = ports::ListSerialPorts,
                         std::string confFile = DefaultConfFile(),
                         CableLister cables = MachineCables);

    // Lists the ports again; each COM port keeps its choice (a device that went away stays
    // offered, marked missing).
    void Refresh();
    // Writes the choices to ports.conf. False, after a message box saying why, when it cannot.
    bool Save();
    // The device chosen for COM1 (0) or COM2 (1); empty for the default /dev/ttyS(n-1).
    std::string Choice(int index) const;

    static std::string DefaultConfFile();
    static std::vector<ports::HidCableEntry> MachineCables();

    QTreeWidget* portList;
    std::array<QComboBox*, 2> comChoice;
    QLabel* note;
    QPushButton* refreshButton;
    QDialogButtonBox* buttons;

  private:
    void FillChoice(int index, const std::string& keep);

    Lister list_;
    std::string confFile_;
    CableLister listCables_;
    std::vector<ports::SerialPort> ports_;
    std::vector<ports::HidCableEntry> cables_;
};

}  // namespace tessaro
