#include "platform/serial/com_ports.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/serial/termios_line.h"
#include "platform/serial/uart_8250.h"
#ifdef __EMSCRIPTEN__
#include "platform/serial/web_serial_line.h"
#endif

namespace platform::serial {
// The table as read, and the devices it opened. The clock for a program that installed
// no services is reached first, so that it is made before the table and goes after the
// devices that may run on it.
struct ComPortTable::Table {
  Clock& fallback = host_clock();
  std::optional<ComTable> ports;
  std::optional<ComTable> before;  // as last read: the adapters' numbers of this run
  std::map<uint16_t, std::unique_ptr<PortDevice>> open;
  bool transfer_started = false, transfer_succeeded = false;
};

namespace {
ComPortTable::Table* installed = nullptr;

ComPort port_of(PortKind kind, std::string device, uint16_t base, PortOrigin origin,
                std::string by_id = {}) {
  ComPort p;
  p.kind = kind;
  p.device = std::move(device);
  p.base = base;
  p.origin = origin;
  p.by_id = std::move(by_id);
  return p;
}

// The program's table while it has one; else (tests) one for the whole run, whose devices
// the tests close before their clock goes.
ComPortTable::Table& table() {
  if (installed) return *installed;
  static ComPortTable::Table t;
  return t;
}

SimLineFactory& sim_factory() {
  static SimLineFactory f;
  return f;
}

std::unique_ptr<PortDevice> open_port(const ComPort& port) {
  Clock& clock = sys().clock ? *sys().clock : table().fallback;  // a program without services
  if (port.kind == PortKind::sim) return std::make_unique<Uart8250>(sim_factory()(clock));
#ifdef __EMSCRIPTEN__
  if (port.kind == PortKind::web_serial)
    return std::make_unique<Uart8250>(std::make_unique<WebSerialLine>(clock));
#endif
  return std::make_unique<Uart8250>(std::make_unique<TermiosLine>(port.device, clock));
}
}  // namespace

ComPort com_port_from_setting(int n, const char* setting, const ProbeRoots& roots) {
  const uint16_t base = kComBases.at(static_cast<size_t>(n - 1));
  const std::string_view s = setting ? setting : "";
  if (s.empty()) {
    const std::string name = "ttyS" + std::to_string(n - 1);
    const std::string path = roots.dev + "/" + name;
    if (!is_char_device(path) || !kernel_reports_uart(roots.sysfs, name)) return {};
    if (is_system_console(roots.sysfs, name))
      return port_of(PortKind::absent, "", 0, PortOrigin::console);
    return port_of(PortKind::device, path, base, PortOrigin::uart);
  }
  ComPort set = port_of(PortKind::absent, "", 0, PortOrigin::setting);
  set.setting = s;
  if (s == "sim" && sim_factory()) set.kind = PortKind::sim;
#ifdef __EMSCRIPTEN__
  // The adapter the user picks in the page; none where the browser has no Web Serial.
  if (s == "webserial" && web_serial_available()) set.kind = PortKind::web_serial;
#endif
  if (s != "none" && s != "sim" && s != "webserial" && is_char_device(set.setting)) {
    set.kind = PortKind::device;
    set.device = set.setting;
#ifndef __EMSCRIPTEN__
    set.by_id = by_id_name(roots, set.device);
#endif
  }
  if (set.kind != PortKind::absent) set.base = base;
  return set;
}

ComTable read_com_table(const ComSettingValues& settings, const ProbeRoots& roots,
                        const ComTable* before) {
  ComTable table;
  for (int n = 1; n <= 4; ++n)
    table[static_cast<size_t>(n - 1)] = com_port_from_setting(n, settings[n - 1], roots);
#ifdef __EMSCRIPTEN__
  return table;  // a page has no device tree: its ports are its settings
#endif
  // An adapter that a setting names already has its number.
  std::vector<Adapter> adapters = usb_adapters(roots);
  std::erase_if(adapters, [&](const Adapter& a) {
    return std::any_of(table.begin(), table.end(), [&](const ComPort& p) {
      return p.kind == PortKind::device && same_device(p.device, a.device);
    });
  });
  const auto key = [](const std::string& by_id, const std::string& device) {
    return by_id.empty() ? device : by_id;
  };
  std::vector<bool> placed(adapters.size(), false);
  const auto place = [&](size_t i, size_t a) {
    table[i] = port_of(PortKind::device, adapters[a].device, kComBases[i], PortOrigin::adapter,
                       adapters[a].by_id);
    placed[a] = true;
  };
  // Adapters still plugged in keep the numbers this run gave them.
  for (size_t i = 0; before && i < table.size(); ++i) {
    if (table[i].origin != PortOrigin::none || (*before)[i].origin != PortOrigin::adapter) continue;
    for (size_t a = 0; a < adapters.size(); ++a) {
      if (placed[a] || key(adapters[a].by_id, adapters[a].device) !=
                           key((*before)[i].by_id, (*before)[i].device))
        continue;
      place(i, a);
      break;
    }
  }
  // The others take the free numbers in their order.
  size_t next = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].origin != PortOrigin::none) continue;
    while (next < adapters.size() && placed[next]) ++next;
    if (next < adapters.size()) place(i, next);
  }
  return table;
}

ComSettingValues com_settings_from_environment() {
  ComSettingValues values{};
  for (int n = 1; n <= 4; ++n)
    values[static_cast<size_t>(n - 1)] = std::getenv(("TUERGONG_COM" + std::to_string(n)).c_str());
  return values;
}

namespace {
// What is behind a port, for the user.
std::string what_it_is(int n, const ComPort& p) {
  const std::string set = p.origin == PortOrigin::setting ? "TUERGONG_COM" + std::to_string(n) : "";
  switch (p.kind) {
    case PortKind::sim:
      return "Gong-Emulator";
    case PortKind::web_serial:
      return "USB-Adapter, im Browser gewählt";
    case PortKind::device:
      if (!p.by_id.empty()) return set.empty() ? p.by_id : p.by_id + " (" + set + ")";
      if (p.origin == PortOrigin::uart) return "eingebauter UART";
      if (p.origin == PortOrigin::adapter) return "USB-Adapter";
      return "(" + set + ")";
    case PortKind::absent:
      break;
  }
  if (p.origin == PortOrigin::console)
    return "(ttyS" + std::to_string(n - 1) + " ist die Systemkonsole)";
  if (p.origin == PortOrigin::setting)
    return "(" + set + "=" + p.setting + (p.setting == "none" ? ")" : ": kein Gerät)");
  return "";
}
}  // namespace

std::string com_port_list(const ComTable& table) {
  std::string list;
  for (int n = 1; n <= 4; ++n) {
    const ComPort& p = table[static_cast<size_t>(n - 1)];
    const std::string device = p.kind == PortKind::device       ? p.device
                               : p.kind == PortKind::sim        ? "sim"
                               : p.kind == PortKind::web_serial ? "webserial"
                                                                : "–";
    // Padded to 13 columns (the length of /dev/ttyUSB0 and a blank), counted in characters.
    std::string text = "COM" + std::to_string(n) + "  " + device;
    const auto columns =
        std::count_if(device.begin(), device.end(), [](char c) { return (c & 0xC0) != 0x80; });
    text.append(static_cast<size_t>(std::max<std::ptrdiff_t>(13 - columns, 0)) + 1, ' ');
    text += what_it_is(n, p);
    text.erase(text.find_last_not_of(' ') + 1);
    list += text + "\n";
  }
  return list;
}

void note_transfer_started() {
  table().transfer_started = true;
  table().transfer_succeeded = false;
}
void note_transfer_succeeded() { table().transfer_succeeded = true; }
bool last_transfer_failed() { return table().transfer_started && !table().transfer_succeeded; }

void show_port([[maybe_unused]] int n) {
#ifdef __EMSCRIPTEN__
  const ComPort none;
  const ComPort& p = n >= 1 && n <= 4 ? com_ports()[static_cast<size_t>(n - 1)] : none;
  web_port_shown(n, static_cast<int>(p.kind));
#endif
}

void set_sim_line_factory(SimLineFactory factory) {
  sim_factory() = std::move(factory);
  // Whether a sim port is present depends on the factory, so the cached list must be worked out
  // again.
  table().ports.reset();
}

const ComTable& com_ports() {
  auto& t = table();
  if (!t.ports)
    t.ports = read_com_table(com_settings_from_environment(), probe_roots_from_environment(),
                             t.before ? &*t.before : nullptr);
  return *t.ports;
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  // Only even offsets up to 6 start a word: offset 2 gives index 1, the base of COM2, or 0 if that
  // port is absent.
  if (segment != kBiosSegment || offset > 6 || offset % 2 != 0) return 0;
  return com_ports()[offset / 2].base;
}

PortDevice* com_device(uint16_t base) {
  if (base == 0) return nullptr;
  auto& t = table();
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
  auto& t = table();
  if (!t.ports) return;  // not read yet: the first use reads it
  t.before = *t.ports;
  t.ports.reset();
  const ComTable& now = com_ports();
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i] != (*t.before)[i]) t.open.erase(kComBases[i]);
}

ComPortTable::ComPortTable() : table_(std::make_unique<Table>()), previous_(installed) {
  installed = table_.get();
}

ComPortTable::~ComPortTable() {
  table_->open.clear();
  installed = previous_;
}

void release_com_devices() {
  auto& t = table();
  if (!t.ports) return;
  for (const ComPort& port : *t.ports)
    if (port.kind == PortKind::device) t.open.erase(port.base);
}

void close_com_ports() {
  table().open.clear();
  table().ports.reset();
  table().before.reset();
}

}  // namespace platform::serial
