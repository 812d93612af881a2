#include "platform/serial/com_discovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/host_files.h"

namespace platform::serial {
namespace fs = std::filesystem;
namespace {
// ttyUSB3 → ("ttyUSB", 3); anything that is no USB serial tty → ("", -1).
std::pair<std::string, long> usb_tty(const std::string& name) {
  for (const char* prefix : {"ttyACM", "ttyUSB"}) {
    const std::string p = prefix;
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
    const std::string digits = name.substr(p.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) break;
    return {p, std::stol(digits)};
  }
  return {"", -1};
}

// Where a by-id link leads, as the kernel's name of the device (../../ttyUSB0 →
// /dev/ttyUSB0): one step, so the device keeps the name the user knows.
std::string link_target(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  if (ec) return link.string();
  return (target.is_absolute() ? target : (link.parent_path() / target).lexically_normal())
      .string();
}
}  // namespace

ProbeRoots probe_roots_from_environment() {
  const char* root = std::getenv("TUERGONG_DEVICE_ROOT");
  if (!root || !*root) return {};
  return {std::string(root) + "/dev", std::string(root) + "/sys/class/tty"};
}

bool is_char_device(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool kernel_reports_uart(const std::string& sysfs, const std::string& name) {
  const std::string type = first_line(sysfs + "/" + name + "/type");
  return !type.empty() && type != "0";
}

bool is_system_console(const std::string& sysfs, const std::string& name) {
  const std::string consoles = first_line(sysfs + "/console/active");
  for (size_t at = 0; (at = consoles.find_first_not_of(" \t", at)) != std::string::npos;) {
    const size_t end = consoles.find_first_of(" \t", at);
    if (consoles.compare(at, end - at, name) == 0) return true;
    at = end;
  }
  return false;
}

bool same_device(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<Adapter> usb_adapters(const ProbeRoots& roots) {
  std::vector<Adapter> found;
  const fs::path by_id = fs::path(roots.dev) / "serial" / "by-id";
  for (const std::string& name : names_in(by_id)) {
    const fs::path link = by_id / name;
    if (is_char_device(link.string())) found.push_back({link_target(link), name});
  }
  std::vector<std::pair<std::string, long>> ttys;
  for (const std::string& name : names_in(roots.sysfs))
    if (auto t = usb_tty(name); t.second >= 0) ttys.push_back(t);
  std::sort(ttys.begin(), ttys.end());
  const auto with_name = static_cast<std::ptrdiff_t>(found.size());
  for (const auto& [prefix, number] : ttys) {
    const std::string path = roots.dev + "/" + prefix + std::to_string(number);
    if (!is_char_device(path)) continue;
    const bool named = std::any_of(found.begin(), found.begin() + with_name,
                                   [&](const Adapter& a) { return same_device(a.device, path); });
    if (!named) found.push_back({path, ""});
  }
  return found;
}

std::string by_id_name(const ProbeRoots& roots, const std::string& path) {
  const fs::path by_id = fs::path(roots.dev) / "serial" / "by-id";
  for (const std::string& name : names_in(by_id))
    if (same_device((by_id / name).string(), path)) return name;
  return {};
}

}  // namespace platform::serial
