// The machine's serial devices as the kernel lists them, read from sysfs and /dev only:
// no device is opened, so a port's lines and settings stay as they are.
#pragma once
#include <string>
#include <vector>

namespace platform::serial {

// Where the devices are looked for: /dev (with /dev/serial/by-id) and the kernel's list of
// ttys. TUERGONG_DEVICE_ROOT=DIR (a setting for tests) puts DIR/dev and DIR/sys/class/tty in
// their place, so a test gives the program a device tree of its own.
struct ProbeRoots {
  std::string dev = "/dev";
  std::string sysfs = "/sys/class/tty";
};
ProbeRoots probe_roots_from_environment();

bool is_char_device(const std::string& path);

// What the kernel says of ttySk (`name`): a UART is there (its port type is not 0,
// "unknown"), and whether it is the system console.
bool kernel_reports_uart(const std::string& sysfs, const std::string& name);
bool is_system_console(const std::string& sysfs, const std::string& name);

// A USB serial adapter: its device and the name udev gave it in /dev/serial/by-id (made of
// the adapter's maker, model and serial number, so it does not change with the plugging
// order or the USB socket), empty when it has none.
struct Adapter {
  std::string device;
  std::string by_id;
};

// The adapters plugged in now, in a stable order: those with a by-id name by that name,
// then the ttyUSB* and ttyACM* without one by number.
std::vector<Adapter> usb_adapters(const ProbeRoots& roots);

// The by-id name of the device at `path` (a link to it counts), empty when it has none.
std::string by_id_name(const ProbeRoots& roots, const std::string& path);

// Whether two paths name the same device (links followed, the device numbers compared;
// nothing is opened).
bool same_device(const std::string& a, const std::string& b);

}  // namespace platform::serial
