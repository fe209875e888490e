// Looking at the USB devices and port nodes the link library would open.
#include "link/tilibs/DeviceAccess.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace qor::link {

namespace {

// Compared with the exact text of the first line of a device's idVendor file, so there must be no
// padding or newline.
constexpr const char* kTiVendor = "0451";
// SilverLink and the TI-89 Titanium's direct USB (the products the udev rule names for them).
constexpr std::array<const char*, 2> kTiProducts = {"e001", "e004"};

// Returns an empty string when the file is missing or unreadable, because getline fails and leaves
// line empty. A device directory without idVendor or idProduct therefore never matches.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsCalculatorDevice(const std::filesystem::path& dir) {
    if (FirstLine(dir / "idVendor") != kTiVendor) return false;
    const std::string product = FirstLine(dir / "idProduct");
    for (const char* p : kTiProducts)
        if (product == p) return true;
    return false;
}

// /dev/bus/usb/BBB/DDD from the device's bus and device numbers.
std::filesystem::path UsbNode(const std::filesystem::path& dir,
                              const std::filesystem::path& devRoot) {
    // A missing busnum or devnum reads as 0 through atoi. Bus 1, device 5 becomes "001/005", the
    // three-digit name kept under devRoot.
    const int bus = std::atoi(FirstLine(dir / "busnum").c_str());
    const int dev = std::atoi(FirstLine(dir / "devnum").c_str());
    char name[16];
    std::snprintf(name, sizeof name, "%03d/%03d", bus, dev);
    return devRoot / name;
}

}  // namespace

// Passes only when both read and write are allowed for the process; either one alone is not
// enough.
bool CanOpenNode(const std::filesystem::path& node) {
    return ::access(node.c_str(), R_OK | W_OK) == 0;
}

DeviceState UsbCalculatorDevices(const std::filesystem::path& sysRoot,
                                 const std::filesystem::path& devRoot, const CanOpenFn& canOpen) {
    // With the error_code overloads, a missing sysRoot gives an empty walk and the result stays
    // Absent; nothing is thrown.
    std::error_code ec;
    DeviceState state = DeviceState::Absent;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot, ec)) {
        if (!IsCalculatorDevice(entry.path())) continue;
        const std::filesystem::path node = UsbNode(entry.path(), devRoot);
        // The first calculator whose node exists and opens ends the walk. A matching device whose
        // node is missing or refused only marks Denied, and the walk goes on to the rest.
        if (std::filesystem::exists(node, ec) && canOpen(node)) return DeviceState::Usable;
        state = DeviceState::Denied;
    }
    return state;
}

// An error while checking the node counts as Absent, so canOpen is asked only about nodes that
// exist.
DeviceState PortNode(const std::filesystem::path& node, const CanOpenFn& canOpen) {
    std::error_code ec;
    if (!std::filesystem::exists(node, ec)) return DeviceState::Absent;
    return canOpen(node) ? DeviceState::Usable : DeviceState::Denied;
}

}  // namespace qor::link
