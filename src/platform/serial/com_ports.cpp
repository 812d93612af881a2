/*
 * Works out which of the four COM ports exist and opens the device behind one when its base
 * address is first asked for. Settings and probing yield a cached port list, and a separate map
 * owns the opened devices by base address. The two are dropped independently: a rescan rereads the
 * list but closes just the ports that changed, while a release closes real devices and keeps the
 * list. Pointers handed out stay valid until the map entry is erased.
 */
#include "platform/serial/com_ports.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/clock/real_clock.h"
#include "platform/platform.h"
#include "platform/serial/termios_line.h"
#include "platform/serial/uart_8250.h"

namespace platform::serial {
namespace {
std::string read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool is_char_device(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The kernel's view of /dev/ttySk, from sysfs only: the device is not opened, so its
// lines and settings stay as they are. A port type of 0 is "unknown" (no UART there);
// the system console is never taken.
bool kernel_reports_uart(const std::string& sysfs, const std::string& name) {
  // A missing or unreadable file reads as an empty line, so a name without a type entry counts as
  // no UART.
  const std::string type = read_first_line(sysfs + "/" + name + "/type");
  if (type.empty() || type == "0") return false;
  std::istringstream consoles(read_first_line(sysfs + "/console/active"));
  for (std::string c; consoles >> c;)
    if (c == name) return false;
  return true;
}

struct Table {
  std::optional<std::array<ComPort, 4>> ports;
  std::map<uint16_t, std::unique_ptr<PortDevice>> open;
};

Table& table() {
  static Table t;
  return t;
}

SimLineFactory& sim_factory() {
  static SimLineFactory f;
  return f;
}

std::unique_ptr<PortDevice> open_port(const ComPort& port) {
  static RealClock fallback;  // for a program that installed no services
  Clock& clock = sys().clock ? *sys().clock : fallback;
  if (port.kind == PortKind::sim) return std::make_unique<Uart8250>(sim_factory()(clock));
  return std::make_unique<Uart8250>(std::make_unique<TermiosLine>(port.device, clock));
}
}  // namespace

ComPort com_port_from_setting(int n, const char* setting, const ProbeRoots& roots) {
  // at() throws for n outside 1 to 4; n = 0 wraps to a huge index and is caught too.
  const uint16_t base = kComBases.at(static_cast<size_t>(n - 1));
  const std::string_view s = setting ? setting : "";
  if (s == "none") return {};
  if (s == "sim") return sim_factory() ? ComPort{PortKind::sim, "", base} : ComPort{};
  // An explicit path needs only to be a character device, without the kernel's UART check. A path
  // that fails gives an absent port, not the default ttyS.
  if (!s.empty()) {
    if (!is_char_device(std::string(s))) return {};
    return {PortKind::device, std::string(s), base};
  }
  const std::string name = "ttyS" + std::to_string(n - 1);
  const std::string path = roots.dev + "/" + name;
  if (!is_char_device(path) || !kernel_reports_uart(roots.sysfs, name)) return {};
  return {PortKind::device, path, base};
}

void set_sim_line_factory(SimLineFactory factory) {
  sim_factory() = std::move(factory);
  // Whether a sim port is present depends on the factory, so the cached list must be worked out
  // again.
  table().ports.reset();
}

const std::array<ComPort, 4>& com_ports() {
  Table& t = table();
  if (!t.ports) {
    std::array<ComPort, 4> ports;
    for (int n = 1; n <= 4; ++n) {
      const std::string var = "TUERGONG_COM" + std::to_string(n);
      ports[static_cast<size_t>(n - 1)] = com_port_from_setting(n, std::getenv(var.c_str()));
    }
    t.ports = ports;
  }
  return *t.ports;
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  // Only even offsets up to 6 start a word: offset 2 gives index 1, the base of COM2, or 0 if that
  // port is absent.
  if (segment != kBiosSegment || offset > 6 || offset % 2 != 0) return 0;
  return com_ports()[offset / 2].base;
}

PortDevice* com_device(uint16_t base) {
  // Absent ports carry base 0, so without this test the loop would match one and try to open it.
  if (base == 0) return nullptr;
  Table& t = table();
  if (auto it = t.open.find(base); it != t.open.end()) return it->second.get();
  for (const ComPort& port : com_ports()) {
    if (port.base != base) continue;
    auto& slot = t.open[base];
    slot = open_port(port);
    return slot.get();
  }
  return nullptr;
}

void rescan_com_ports() {
  Table& t = table();
  if (!t.ports) return;  // not read yet: the first use reads it
  // A copy, because the reset destroys the array that is compared below.
  const std::array<ComPort, 4> before = *t.ports;
  t.ports.reset();
  const std::array<ComPort, 4>& now = com_ports();
  // Erases by the fixed base, since a port that went away now has base 0 and would leave its old
  // device open.
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i] != before[i]) t.open.erase(kComBases[i]);
}

void release_com_devices() {
  Table& t = table();
  if (!t.ports) return;
  for (const ComPort& port : *t.ports)
    if (port.kind == PortKind::device) t.open.erase(port.base);
}

void close_com_ports() {
  table().open.clear();
  table().ports.reset();
}

}  // namespace platform::serial
