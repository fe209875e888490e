// Telling a missing cable from one the system will not let us open, on a made-up /sys and /dev.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "link/tilibs/DeviceAccess.h"

namespace qor::link {
namespace {

namespace fs = std::filesystem;

class DeviceAccess : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qor-device-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys");
        fs::create_directories(root_ / "dev");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void Write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text << "\n";
    }
    // A USB device in sysfs and, when withNode, its node under dev.
    void Device(const std::string& id, const std::string& vendor, const std::string& product,
                int bus, int dev, bool withNode = true) {
        const fs::path d = root_ / "sys" / id;
        fs::create_directories(d);
        Write(d / "idVendor", vendor);
        Write(d / "idProduct", product);
        Write(d / "busnum", std::to_string(bus));
        Write(d / "devnum", std::to_string(dev));
        if (!withNode) return;
        char node[16];
        std::snprintf(node, sizeof node, "%03d/%03d", bus, dev);
        fs::create_directories((root_ / "dev" / node).parent_path());
        Write(root_ / "dev" / node, "");
    }
    DeviceState Usb(std::set<std::string> denied = {}) {
        return UsbCalculatorDevices(root_ / "sys", root_ / "dev", [&](const fs::path& p) {
            return !denied.count(p.lexically_relative(root_ / "dev").string());
        });
    }
    fs::path root_;
};

TEST_F(DeviceAccess, UsbCalculatorDevices) {
    EXPECT_EQ(Usb(), DeviceState::Absent);  // nothing plugged in
    Device("1-1", "046d", "c077", 1, 2);    // a mouse
    Device("1-2", "0451", "e003", 1, 3);    // a TI-84 Plus: not a cable for our calculators
    EXPECT_EQ(Usb(), DeviceState::Absent);
    Device("1-3", "0451", "e001", 1, 4);  // SilverLink
    EXPECT_EQ(Usb(), DeviceState::Usable);
    EXPECT_EQ(Usb({"001/004"}), DeviceState::Denied);
    Device("2-1", "0451", "e004", 2, 7);  // a TI-89 Titanium beside it, this one allowed
    EXPECT_EQ(Usb({"001/004"}), DeviceState::Usable);
    EXPECT_EQ(Usb({"001/004", "002/007"}), DeviceState::Denied);
}

TEST_F(DeviceAccess, AUsbDeviceWithoutANodeCannotBeOpened) {
    Device("1-3", "0451", "e001", 1, 4, false);
    EXPECT_EQ(Usb(), DeviceState::Denied);
}

TEST_F(DeviceAccess, PortNodes) {
    const auto allow = [](const fs::path&) { return true; };
    const auto deny = [](const fs::path&) { return false; };
    EXPECT_EQ(PortNode(root_ / "dev" / "ttyS0", allow), DeviceState::Absent);
    Write(root_ / "dev" / "ttyS0", "");
    EXPECT_EQ(PortNode(root_ / "dev" / "ttyS0", allow), DeviceState::Usable);
    EXPECT_EQ(PortNode(root_ / "dev" / "ttyS0", deny), DeviceState::Denied);
}

}  // namespace
}  // namespace qor::link
