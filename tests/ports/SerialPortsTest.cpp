// Which COM port maps to which serial port, by the library's rules, and how a port reads as a
// line. The "udev" ports here are pseudo-terminals standing in for adapters.
#include "ports/SerialPorts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/kordel/PseudoTerminal.h"
#include "tests/kordel/portmap/ScopedEnv.h"

namespace tessaro::ports {
namespace {

namespace fs = std::filesystem;
using kordel::test::PseudoTerminal;
using kordel::test::ScopedEnv;

// Every KORDEL_COMn unset and ports.conf in a folder of the test's own, for one test.
class PortsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tessaro-ports-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "kordel");
        xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir_.c_str());
        for (int n = 1; n <= 9; ++n) {
            env_.push_back(
                std::make_unique<ScopedEnv>(("KORDEL_COM" + std::to_string(n)).c_str(), nullptr));
        }
    }
    void TearDown() override { fs::remove_all(dir_); }
    void WriteConf(const std::string& text) { std::ofstream(conf()) << text; }
    std::string conf() const { return (dir_ / "kordel" / "ports.conf").string(); }

    fs::path dir_;
    std::unique_ptr<ScopedEnv> xdg_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(PortsTest, EveryComPortGoesToTheDeviceItMapsTo) {
    PseudoTerminal adapter, other;
    const std::string link = (dir_ / "meter").string();
    fs::create_symlink(adapter.path(), link);
    WriteConf("# the meter, by a link\nCOM1=" + link + "\nCOM2=/nonexistent/ttyUSB9\n");
    ScopedEnv com3("KORDEL_COM3", other.path());
    ScopedEnv com4("KORDEL_COM4", adapter.path());

    std::vector<SerialPort> ports(1);
    ports[0].node = adapter.path();
    ports[0].vendor = "FTDI";
    ports[0].product = "FT232R USB UART";
    ports[0].vendorId = "0403";
    ports[0].productId = "6001";
    ports[0].serial = "A1234567";
    ports[0].byIdPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0";
    ports[0].driver = "ftdi_sio";
    AssignComPorts(ports);

    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].com, (std::vector<ComMapping>{{"COM1", link, conf() + ", line 2"},
                                                     {"COM4", adapter.path(), "KORDEL_COM4"}}));
    EXPECT_EQ(DescribePort(ports[0]),
              "COM1,COM4  " + std::string(adapter.path()) +
                  "  FTDI FT232R USB UART (0403:6001)  serial A1234567  "
                  "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0  driver "
                  "ftdi_sio");

    // What only a mapping names: a missing path, a pseudo-terminal udev does not list.
    EXPECT_EQ(ports[1].node, "/nonexistent/ttyUSB9");
    EXPECT_FALSE(ports[1].knownToUdev);
    EXPECT_FALSE(ports[1].exists);
    EXPECT_EQ(
        DescribePort(ports[1]),
        "COM2  /nonexistent/ttyUSB9  (missing: no such file; COM2 by " + conf() + ", line 3)");
    EXPECT_EQ(ports[2].node, other.path());
    EXPECT_FALSE(ports[2].knownToUdev);
    EXPECT_TRUE(ports[2].exists);
    EXPECT_EQ(DescribePort(ports[2]),
              "COM3  " + std::string(other.path()) + "  (not known to udev: COM3 by KORDEL_COM3)");
}

TEST_F(PortsTest, TheDefaultTtySCountsOnlyForAListedDevice) {
    std::vector<SerialPort> ports(2);
    ports[0].node = "/dev/ttyS1";  // COM2's default
    ports[0].driver = "serial";
    ports[1].node = "/dev/ttyUSB0";
    AssignComPorts(ports);
    ASSERT_EQ(ports.size(), 2u);  // no port is made up for COM1 and COM3 to COM9
    EXPECT_EQ(ports[0].com,
              (std::vector<ComMapping>{{"COM2", "/dev/ttyS1", "the default for COM2"}}));
    EXPECT_EQ(DescribePort(ports[0]), "COM2  /dev/ttyS1  driver serial");
    EXPECT_EQ(DescribePort(ports[1]), "-     /dev/ttyUSB0");
}

#ifdef TESSARO_CLI
TEST_F(PortsTest, TessaroCliPortsPrintsOneLineAPort) {
    PseudoTerminal meter;
    ScopedEnv com3("KORDEL_COM3", meter.path());
    FILE* out = ::popen((std::string(TESSARO_CLI) + " ports").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        text += buffer;
    }
    EXPECT_EQ(::pclose(out), 0);
    EXPECT_NE(text.find("COM3  " + std::string(meter.path()) +
                        "  (not known to udev: COM3 by KORDEL_COM3)\n"),
              std::string::npos)
        << text;
}
#endif

}  // namespace
}  // namespace tessaro::ports
