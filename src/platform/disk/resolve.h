// DOS paths to host paths: drive letter, backslashes or slashes, "." and "..", each
// component matched without regard to case through the directory's DOS view.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/drive_table.h"

namespace dos::disk {

// A directory on a mapped drive.
struct Place {
  int drive = 0;  // 0 is A
  std::vector<Component> dirs;
  std::string host() const { return host_dir(drive_table().drives[drive], dirs); }
};

// The directory a whole path names ("C:\\LIEDER", "..", "D:", "\\"); nothing when a
// component is missing or no directory, or the drive is not mapped.
std::optional<Place> resolve_dir(const char* path);

// The directory that holds a path's last component, and that component as written
// ("C:\\LIEDER\\abc.lid" gives C:\\LIEDER and "abc.lid"). The last component must be a
// name, not empty, "." or "..".
struct Parent {
  Place dir;
  std::string name;
};
std::optional<Parent> resolve_parent(const char* path);

}  // namespace dos::disk
