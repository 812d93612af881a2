// The COM port table: COM1 to COM4 and the devices behind them, the counterpart of the
// BIOS table of port base addresses. TUERGONG_COM1 to TUERGONG_COM4 name a device path,
// `sim` (a simulated line, served by the factory the program registered; without one
// such a port is absent) or `none`; a set one always wins. Without a setting, COMn is
// /dev/ttyS(n-1) when the kernel reports a UART there (its sysfs type is not "unknown");
// the system console's UART keeps its number but is never taken. The numbers left free
// go to the USB serial adapters plugged in, in the order of their /dev/serial/by-id names
// (ttyUSB* and ttyACM* without one after them); once a run has given an adapter a number,
// the adapter keeps it while it stays plugged in, and a number whose adapter went is free
// for the next one. Reading the table opens no device; a port's device is opened when its
// registers are first used.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/com_discovery.h"
#include "platform/serial/port_bus.h"
#include "platform/serial/serial_line.h"

namespace platform::serial {

inline constexpr std::array<uint16_t, 4> kComBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};

enum class PortKind { absent, device, sim, web_serial };  // web_serial: in a browser tab

// What decided a port: its setting, the kernel's UART at its number (or the system
// console there, which is not taken), an adapter given the free number, or nothing.
enum class PortOrigin { none, setting, uart, console, adapter };

struct ComPort {
  PortKind kind = PortKind::absent;
  std::string device;  // the device path of PortKind::device
  uint16_t base = 0;   // 0 when absent
  PortOrigin origin = PortOrigin::none;
  std::string by_id;    // the device's /dev/serial/by-id name, where it has one
  std::string setting;  // the TUERGONG_COMn value of PortOrigin::setting
  bool operator==(const ComPort&) const = default;
};
using ComTable = std::array<ComPort, 4>;
using ComSettingValues = std::array<const char*, 4>;  // nullptr or "": unset

// Makes the line behind a port set to `sim`, on the program's clock. The program installs
// it at its start (the simulated line lives outside the platform layer).
using SimLineFactory = std::function<std::unique_ptr<SerialLine>(Clock&)>;
void set_sim_line_factory(SimLineFactory factory);

// COMn (1 to 4) from its setting (nullptr or "" when unset: the UART at its number).
ComPort com_port_from_setting(int n, const char* setting, const ProbeRoots& roots = {});

// The whole table: the settings and UARTs, then the adapters in the free numbers. An
// adapter that `before` (the table as the run last read it) shows keeps its number.
ComTable read_com_table(const ComSettingValues& settings, const ProbeRoots& roots,
                        const ComTable* before = nullptr);
ComSettingValues com_settings_from_environment();

// The table as read from the environment at first use.
const ComTable& com_ports();

// For the user, one line per port: the number, the device and what it is ("COM1
// /dev/ttyUSB0  usb-…", "eingebauter UART", "Gong-Emulator", or "–" for none).
std::string com_port_list(const ComTable& table);

// The transfer screen reports each transfer it starts and each that succeeds, so that the
// program can list the ports after its end when the last one failed.
void note_transfer_started();
// The transfer screen shows COMn (0: it has closed); the page names what is behind it.
void show_port(int n);
void note_transfer_succeeded();
bool last_transfer_failed();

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

// The table and the devices it opens, owned by the program for as long as this object
// lives: it must go before the clock the devices run on (the simulated line and the real
// one keep using it until they are closed). While one lives, the functions above act on
// it; without one (tests), on a table of the whole run.
class ComPortTable {
 public:
  ComPortTable();
  ~ComPortTable();  // closes the devices it opened
  ComPortTable(const ComPortTable&) = delete;
  ComPortTable& operator=(const ComPortTable&) = delete;
  struct Table;

 private:
  std::unique_ptr<Table> table_;
  Table* previous_;
};

}  // namespace platform::serial
