// The drive table, its installation and the drive services getdisk, _chdrive, getcurdir
// and chdir.
#include "platform/disk/drive_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/resolve.h"
#include "platform/disk/short_names.h"
#include "platform/disk/song_library.h"

namespace dos {
namespace disk {

DriveTable& drive_table() {
  // Built on first use and shared by all the drive services; install_drives replaces its contents
  // as a whole.
  static DriveTable table;
  return table;
}

std::string host_dir(const Drive& drive, const std::vector<Component>& dirs) {
  std::string path = drive.root;
  for (const Component& c : dirs) path = host_join(path, c.host_name);
  return path;
}

namespace {

// Absolute, symbolic links resolved where the directory exists, no trailing "/".
std::string canonical_root(const std::string& dir) {
  // Roots and the working directory both pass through here, so that below can compare them as
  // plain text.
  std::error_code ec;
  std::filesystem::path p =
      std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
  std::string s = (ec ? std::filesystem::path(dir).lexically_normal() : p).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "/" : s;
}

// The part of `path` below `root`, or nothing when `path` is not at or below it.
std::optional<std::string> below(const std::string& path, const std::string& root) {
  // The root "/" already ends in the separator, so the general test below would look one character
  // too far: "/home/x" must give "home/x".
  if (root == "/") return path.substr(1);
  if (path == root) return std::string();
  // The separator test keeps "/srv/songs2" from counting as below "/srv/songs": the character at
  // index 10 is '2', not '/'.
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == '/')
    return path.substr(root.size() + 1);
  return std::nullopt;
}

// Walks the host components of `relative` down from the drive's root, as far as DOS
// can name each directory (it stops before a hidden one).
std::vector<Component> components_to(const Drive& drive, const std::string& relative) {
  std::vector<Component> dirs;
  size_t pos = 0;
  while (pos < relative.size()) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) slash = relative.size();
    const std::string name = relative.substr(pos, slash - pos);
    pos = slash + 1;
    if (name.empty()) continue;
    // A name that DOS can show as it is needs no aliases of its neighbours.
    auto view = read_dir_view(host_dir(drive, dirs), Names::plain);
    const auto find = [&]() -> const Entry* {
      if (!view) return nullptr;
      for (const Entry& e : view->entries)
        if (e.host_name == name && e.is_dir) return &e;
      return nullptr;
    };
    const Entry* found = find();
    if (found && found->short_name.empty()) {
      view = read_dir_view(host_dir(drive, dirs), Names::all);
      found = find();
    }
    if (!found) break;
    dirs.push_back({std::string(found->host_name), std::string(found->short_name)});
  }
  return dirs;
}

// A read-only drive over a host directory, started at its root.
void map_read_only(Drive& d, const std::string& dir) {
  d.mapped = true;
  d.root = canonical_root(dir);
  d.read_only = true;
}

}  // namespace

bool drive_present(const Drive& drive) {
  if (!drive.mapped) return false;
  if (!drive.while_it_holds_files) return true;
  const auto view = read_dir_view(drive.root);
  return view && std::any_of(view->entries.begin(), view->entries.end(),
                             [](const Entry& e) { return !e.is_dir; });
}

}  // namespace disk

using disk::drive_table;
using disk::upper;

void install_drives(const DriveMap& roots, const std::string& working_dir,
                    const std::string& library, const std::string& rescue) {
  disk::DriveTable table;
  for (const auto& [letter, dir] : roots) {
    const int index = (letter >= 'a' ? letter - 'a' : letter - 'A');
    if (index < 0 || index >= 26) continue;
    table.drives[index].mapped = true;
    table.drives[index].root = disk::canonical_root(dir);
  }
  disk::Drive& l = table.drives[kLibraryDrive];
  if (!library.empty() && !l.mapped) disk::map_read_only(l, library);
  disk::Drive& r = table.drives[kRescueDrive];
  if (!rescue.empty() && !r.mapped) {
    disk::map_read_only(r, rescue);
    r.while_it_holds_files = true;
  }
  const std::string cwd = disk::canonical_root(working_dir);
  int best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    disk::Drive& d = table.drives[i];
    if (!d.mapped || d.read_only) continue;
    const auto rel = disk::below(cwd, d.root);
    if (!rel) continue;
    d.cwd = disk::components_to(d, *rel);
    if (best < 0 || d.root.size() > best_length) {
      best = i;
      best_length = d.root.size();
    }
  }
  if (best < 0) {
    best = 2;
    for (int i = 0; i < 26 && !table.drives[best].mapped; ++i)
      if (table.drives[i].mapped) best = i;
  }
  table.current = best;
  drive_table() = table;
}

void install_drives_from_environment(const std::string& rescue) {
  DriveMap roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("TUERGONG_DRIVE_") + letter;
    const char* value = std::getenv(name.c_str());
    const bool turned_off =
        (letter == 'L' || letter == 'R') && value != nullptr && std::string_view(value) == "none";
    if (value != nullptr && *value != '\0' && !turned_off) roots[letter] = value;
  }
  roots.try_emplace('C', "/");
  char buf[4096];
  const char* cwd = getcwd(buf, sizeof buf);
  install_drives(roots, cwd ? cwd : "/", library_drive_from_environment(),
                 std::getenv("TUERGONG_DRIVE_R") ? std::string() : rescue);
}

struct DriveInstallation::Saved {
  disk::DriveTable table;
};

DriveInstallation::DriveInstallation(const DriveMap& roots, const std::string& working_dir,
                                     const std::string& library, const std::string& rescue)
    : saved_(std::make_unique<Saved>(Saved{drive_table()})) {
  install_drives(roots, working_dir, library, rescue);
}

DriveInstallation::~DriveInstallation() { drive_table() = saved_->table; }

int getdisk() { return drive_table().current; }

int library_drive() {
  const disk::Drive& l = drive_table().drives[kLibraryDrive];
  // An L: that came from the explicit mapping is not read-only, so it does not count as the
  // library.
  return l.mapped && l.read_only ? kLibraryDrive : -1;
}

int rescue_drive() {
  const disk::Drive& r = drive_table().drives[kRescueDrive];
  return r.while_it_holds_files && disk::drive_present(r) ? kRescueDrive : -1;
}

int _chdrive(int drive) {
  if (drive < 1 || drive > 26 || !disk::drive_present(drive_table().drives[drive - 1])) return -1;
  drive_table().current = drive - 1;
  return getdisk() == drive - 1 ? 0 : -1;
}

int getcurdir(int drive, std::string& directory) {
  disk::DriveTable& t = drive_table();
  const int index = drive == 0 ? t.current : drive - 1;
  if (index < 0 || index >= 26 || !t.drives[index].mapped) return -1;
  // Cleared only after the drive is known to be good, so a failed call leaves the caller's string
  // alone.
  directory.clear();
  for (const disk::Component& c : t.drives[index].cwd) {
    if (!directory.empty()) directory += '\\';
    directory += upper(c.short_name);  // as DOS reports it and the browser lists it
  }
  return 0;
}

int chdir(const char* path) {
  const auto place = disk::resolve_dir(path);
  if (!place) return -1;
  // Sets the directory of the drive the path resolves to; the current drive does not change, even
  // when that is another one.
  drive_table().drives[place->drive].cwd = place->dirs;
  return 0;
}

}  // namespace dos
