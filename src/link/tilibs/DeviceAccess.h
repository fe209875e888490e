// Whether the device behind a cable is there and may be opened by this user: tells a missing
// cable from one the system refuses (the udev rule is not in place).
#pragma once

#include <filesystem>
#include <functional>

namespace qor::link {

enum class DeviceState { Absent, Denied, Usable };

// May the current user read and write the device node?
using CanOpenFn = std::function<bool(const std::filesystem::path& node)>;
bool CanOpenNode(const std::filesystem::path& node);

// The calculator USB devices (SilverLink, TI-89 Titanium) listed under sysRoot
// (/sys/bus/usb/devices) and their nodes under devRoot (/dev/bus/usb): Usable when one of them
// can be opened, Denied when they are there but none can be, Absent when there is none.
DeviceState UsbCalculatorDevices(const std::filesystem::path& sysRoot,
                                 const std::filesystem::path& devRoot, const CanOpenFn& canOpen);

// A serial or parallel port's node (/dev/ttyS0, /dev/parport0).
DeviceState PortNode(const std::filesystem::path& node, const CanOpenFn& canOpen);

}  // namespace qor::link
