#include "kordel/portmap/DevicePath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kordel/portmap/PortsConf.h"
#include "tests/kordel/portmap/ScopedEnv.h"

namespace kordel::portmap {
namespace {

using test::ScopedEnv;

class DevicePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kordel-devpath-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "kordel");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void WriteConf(const std::string& text) {
        std::ofstream(dir_ / "kordel" / "ports.conf") << text;
    }

    std::filesystem::path dir_;
};

TEST_F(DevicePathTest, EnvironmentThenPortsConfThenTtyS) {
    ScopedEnv xdg("XDG_CONFIG_HOME", dir_.c_str());
    ScopedEnv com1("KORDEL_COM1", nullptr);
    ScopedEnv com2("KORDEL_COM2", nullptr);
    ScopedEnv com9("KORDEL_COM9", nullptr);
    WriteConf("# adapters\n\n  COM2 = /dev/ttyUSB0  \ncom9=/dev/ttyACM1\nCOM3\nCOM1=\n");

    EXPECT_EQ(DevicePathFor("COM1"), "/dev/ttyS0");  // the empty entry falls through
    EXPECT_EQ(DevicePathFor("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathFor("COM9"), "/dev/ttyACM1");
    EXPECT_EQ(DevicePathFor("com4"), "/dev/ttyS3");

    const std::string conf = (dir_ / "kordel" / "ports.conf").string();
    EXPECT_EQ(MapComPort("COM2")->Origin(), conf + ", line 3");
    EXPECT_EQ(MapComPort("com9")->Origin(), conf + ", line 4");
    EXPECT_EQ(MapComPort("COM4")->Origin(), "the default for COM4");

    // The line it could not read goes with every mapping taken from the file or the default.
    const std::string problem = conf + ", line 5 cannot be read (not COMn=/path): 'COM3'";
    EXPECT_EQ(MapComPort("COM2")->confProblem, problem);
    EXPECT_EQ(MapComPort("COM3")->confProblem, problem);

    ScopedEnv env2("KORDEL_COM2", "/dev/pts/7");
    EXPECT_EQ(DevicePathFor("COM2"), "/dev/pts/7");
    EXPECT_EQ(MapComPort("COM2")->Origin(), "KORDEL_COM2");
    EXPECT_EQ(MapComPort("COM2")->confProblem, "") << "the file is not looked at";
    EXPECT_EQ(PortsConfPath(), (dir_ / "kordel" / "ports.conf").string());
}

TEST_F(DevicePathTest, HomeConfigWhenNoXdgAndOnlyComOneToNine) {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/nonexistent-home");
    EXPECT_EQ(PortsConfPath(), "/nonexistent-home/.config/kordel/ports.conf");
    for (const char* name : {"COM0", "COM", "COM10", "LPT1", "COMx", "", "/dev"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DevicePathFor(name), std::nullopt);
    }
    EXPECT_EQ(DevicePathFor(nullptr), std::nullopt);
}

}  // namespace
}  // namespace kordel::portmap
