// The COM port table: COM1 to COM4 and the devices behind them, the counterpart of the
// BIOS table of port base addresses. TUERGONG_COM1 to TUERGONG_COM4 name a device path,
// `sim` (a simulated line, served by the factory the program registered; without one
// such a port is absent) or `none`. Without a setting, COMn is
// /dev/ttyS(n-1) when the kernel reports a UART there (its sysfs type is not "unknown")
// and it is not the system console. Reading the table opens no device; a port's device
// is opened when its registers are first used.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/port_bus.h"
#include "platform/serial/serial_line.h"

namespace platform::serial {

inline constexpr std::array<uint16_t, 4> kComBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};

enum class PortKind { absent, device, sim };

struct ComPort {
  PortKind kind = PortKind::absent;
  std::string device;  // the device path of PortKind::device
  uint16_t base = 0;   // 0 when absent
  bool operator==(const ComPort&) const = default;
};

// Where the default ports are looked for (tests give their own).
struct ProbeRoots {
  std::string dev = "/dev";
  std::string sysfs = "/sys/class/tty";
};

// Makes the line behind a port set to `sim`, on the program's clock. The program installs
// it at its start (the simulated line lives outside the platform layer).
using SimLineFactory = std::function<std::unique_ptr<SerialLine>(Clock&)>;
void set_sim_line_factory(SimLineFactory factory);

// COMn (1 to 4) from its setting (nullptr or "" when unset).
ComPort com_port_from_setting(int n, const char* setting, const ProbeRoots& roots = {});

// The table as read from the environment at first use.
const std::array<ComPort, 4>& com_ports();

// The BIOS data area as far as the system has one: segment kBiosSegment, offsets 0 to 7 hold the
// base addresses of COM1 to COM4 (little-endian words); everything else reads 0.
inline constexpr uint16_t kBiosSegment = 0x40;
uint16_t peek_word(uint16_t segment, uint16_t offset);

// The device at a base address of the table, opened on first use; nullptr if no port of
// the table has that base.
PortDevice* com_device(uint16_t base);

// Reads the table again (the transfer screen does so on every entry, so that an adapter
// plugged in or pulled out since is seen). A port whose device changed or went is closed;
// the others stay open as they are.
void rescan_com_ports();

// Closes the real devices that the table opened, and with them their locks, so that
// another program can use a port while the transfer screen does not (it calls this on
// its way out); the next register access opens the device anew. A simulated line stays,
// with the melodies its gong keeps.
void release_com_devices();

// Closes the devices that the table opened and reads the environment again at the next
// use (tests, before the clock they ran on goes away).
void close_com_ports();

}  // namespace platform::serial
