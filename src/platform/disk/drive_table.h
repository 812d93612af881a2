// The drive table behind the drive services: per drive its host root and its current
// directory, and which drive is current.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace dos::disk {

// One directory of a DOS path as DOS names it and as the host spells it.
struct Component {
  std::string host_name;
  std::string short_name;
};

struct Drive {
  bool mapped = false;
  std::string root;                   // host directory, absolute, no trailing "/" but for "/"
  std::vector<Component> cwd;         // current directory below the root
  bool read_only = false;             // the song library: nothing is created or replaced
  bool while_it_holds_files = false;  // the copies' drive: a drive only while it holds a file
};

// Whether the drive can be chosen now: mapped, and holding a file if it must.
bool drive_present(const Drive& drive);

struct DriveTable {
  std::array<Drive, 26> drives{};  // 0 is A
  int current = 2;                 // C:
};

DriveTable& drive_table();

// Host path of a directory given by its components below a drive's root.
std::string host_dir(const Drive& drive, const std::vector<Component>& dirs);

}  // namespace dos::disk
