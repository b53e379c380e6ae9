#include "gui/PortsDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QString>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "kordel/portmap/PortsConf.h"

namespace tessaro {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The path a COM port is given for a device: its /dev/serial/by-id link, which names the same
// adapter whichever USB socket it is in, else its node.
std::string PathFor(const ports::SerialPort& port) {
    return port.byIdPath.empty() ? port.node : port.byIdPath;
}

std::string Description(const ports::SerialPort& port) {
    if (!port.knownToUdev)
        return port.exists ? "not known to udev" : "missing";
    std::string text = port.vendor;
    if (!port.product.empty())
        text += (text.empty() ? "" : " ") + port.product;
    if (!port.vendorId.empty() || !port.productId.empty())
        text += (text.empty() ? "(" : " (") + port.vendorId + ":" + port.productId + ")";
    return text;
}

std::string Comma(const std::vector<ports::ComMapping>& com) {
    std::string names;
    for (const ports::ComMapping& mapping : com)
        names += (names.empty() ? "" : ",") + mapping.port;
    return names;
}

// The file a path finally names, or the path itself when it is not there.
std::string Target(const std::string& path) {
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

}  // namespace

std::string PortsDialog::DefaultConfFile() {
    return kordel::portmap::PortsConfPath();
}

std::vector<ports::HidCableEntry> PortsDialog::MachineCables() {
    return ports::MachineHidCables().list();
}

PortsDialog::PortsDialog(QWidget* parent, Lister list, std::string confFile, CableLister cables)
    : QDialog(parent),
      list_(std::move(list)),
      confFile_(std::move(confFile)),
      listCables_(std::move(cables)) {
    setObjectName("PortsDialog");
    setWindowTitle("Ports");

    portList = new QTreeWidget(this);
    portList->setObjectName("portList");
    portList->setRootIsDecorated(false);
    portList->setHeaderLabels(
        {"COM", "Device", "Description", "Serial number", "Stable link", "Driver"});
    portList->setMinimumWidth(720);

    auto* form = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        comChoice[i] = new QComboBox(this);
        comChoice[i]->setObjectName(i == 0 ? "com1Choice" : "com2Choice");
        form->addRow(i == 0 ? "COM1 is:" : "COM2 is:", comChoice[i]);
    }

    note = new QLabel(this);
    note->setObjectName("portsNote");
    note->setWordWrap(true);

    refreshButton = new QPushButton("Refresh", this);
    refreshButton->setObjectName("refreshButton");
    refreshButton->setAutoDefault(false);
    buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("portsButtons");
    auto* row = new QHBoxLayout;
    row->addWidget(refreshButton);
    row->addStretch();
    row->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Serial ports and USB HID cables of this machine:", this));
    layout->addWidget(portList);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(row);

    connect(refreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The choices start from the file's lines.
    std::map<std::string, std::string> inFile;
    for (const auto& entry : kordel::portmap::ReadPortsConf(confFile_))
        inFile[entry.port] = entry.path;
    ports_ = list_();
    cables_ = listCables_ ? listCables_() : std::vector<ports::HidCableEntry>{};
    for (int i = 0; i < 2; ++i)
        FillChoice(i, inFile[i == 0 ? "COM1" : "COM2"]);
    Refresh();
}

void PortsDialog::FillChoice(int index, const std::string& keep) {
    QComboBox* box = comChoice[static_cast<std::size_t>(index)];
    const std::string port = index == 0 ? "COM1" : "COM2";
    box->clear();
    box->addItem(Q("the default, /dev/ttyS" + std::to_string(index) + " (no line in ports.conf)"),
                 QString());
    int selected = 0;
    for (const ports::SerialPort& p : ports_) {
        if (!p.exists)
            continue;
        const std::string path = PathFor(p);
        const std::string what = Description(p);
        box->addItem(Q(path + (what.empty() ? "" : "  (" + what + ")")), Q(path));
        if (path == keep)
            selected = box->count() - 1;
    }
    for (std::size_t i = 0; i < cables_.size(); ++i) {
        const std::string name = "HID" + std::to_string(i + 1);
        box->addItem(
            Q(name + "  (USB HID cable " + cables_[i].product + ", " + cables_[i].path + ")"),
            Q(name));
        std::string upper = keep;
        int index = 0;
        if (IsHidPortName(upper, index) && upper == name)
            selected = box->count() - 1;
    }
    // A path of the file (or chosen before a refresh) that no item gives is offered as it is,
    // so that an unchanged choice writes the same line.
    if (!keep.empty() && selected == 0) {
        std::string what = "not found now";
        for (const ports::SerialPort& p : ports_)
            if (p.exists && Target(p.node) == Target(keep))
                what = "the same as " + p.node;
        box->addItem(Q(keep + "  (" + what + ")"), Q(keep));
        selected = box->count() - 1;
    }
    box->setCurrentIndex(selected);
}

void PortsDialog::Refresh() {
    const std::string kept[2] = {Choice(0), Choice(1)};
    ports_ = list_();
    cables_ = listCables_ ? listCables_() : std::vector<ports::HidCableEntry>{};
    portList->clear();
    for (const ports::SerialPort& p : ports_) {
        auto* item = new QTreeWidgetItem(portList, {Q(Comma(p.com)), Q(p.node), Q(Description(p)),
                                                    Q(p.serial), Q(p.byIdPath), Q(p.driver)});
        item->setToolTip(2, Q(ports::DescribePort(p)));
    }
    for (std::size_t i = 0; i < cables_.size(); ++i) {
        const ports::HidCableEntry& cable = cables_[i];
        const std::string name = "HID" + std::to_string(i + 1);
        auto* item = new QTreeWidgetItem(
            portList, {Q(Comma(ports::ComPortsOfCable(name))), Q(name + "  " + cable.path),
                       Q(cable.product + ", USB HID cable" +
                         (cable.chip.empty() ? "" : " (" + cable.chip + ")")),
                       QString(), QString(), Q("hid")});
        item->setToolTip(2, Q(ports::DescribeCable(i, cable)));
    }
    for (int column = 0; column < portList->columnCount(); ++column)
        portList->resizeColumnToContents(column);
    for (int i = 0; i < 2; ++i)
        FillChoice(i, kept[i]);

    QString text = "Saved in " +
                   (confFile_.empty() ? QString("ports.conf (no place for it: HOME is not set)")
                                      : Q(confFile_)) +
                   "; the choice counts from the next CONNECT. A USB HID cable (HIDn) is read by "
                   "Tessaro and tessaro-cli, not by other programs of the KORDEL library.";
    for (const char* port : {"COM1", "COM2"}) {
        const std::string variable = std::string("KORDEL_") + port;
        if (const char* set = std::getenv(variable.c_str()); set != nullptr && *set != '\0')
            text += Q(" " + variable + "=" + set +
                      " is set for this program and comes before "
                      "ports.conf until it ends.");
    }
    // What of ports.conf could not be read: the mapping above is without it.
    const auto read = kordel::portmap::ReadPortsConfFile(confFile_);
    if (!read.problem.empty())
        text += Q(" " + read.problem + ".");
    note->setText(text);
}

std::string PortsDialog::Choice(int index) const {
    return comChoice[static_cast<std::size_t>(index)]->currentData().toString().toStdString();
}

bool PortsDialog::Save() {
    const std::string error =
        kordel::portmap::WritePortsConf(confFile_, {{"COM1", Choice(0)}, {"COM2", Choice(1)}});
    if (error.empty())
        return true;
    QMessageBox::warning(this, "Ports", "The ports could not be saved: " + Q(error));
    return false;
}

}  // namespace tessaro
