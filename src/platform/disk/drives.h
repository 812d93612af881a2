// Installing the DOS drives: which host directory each drive letter stands for, and the
// drive and directory the program starts in.
#pragma once
#include <map>
#include <memory>
#include <string>

namespace dos {

using DriveMap = std::map<char, std::string>;  // drive letter 'A'..'Z' -> host directory

// (Re)initialises the drive table from the environment: C: is TUERGONG_DRIVE_C, or the
// host root "/" when that is unset or empty; TUERGONG_DRIVE_A .. TUERGONG_DRIVE_Z map
// further letters. While TUERGONG_DRIVE_L is unset, L: shows the installation's song
// library (library_drive_from_environment); `none` or an empty value leave L: unmapped.
// While TUERGONG_DRIVE_R is unset, R: shows the folder `rescue` (the emergency copies),
// when one is given; `none` or an empty value leave R: unmapped.
// The current drive and directory become those that hold the process's working
// directory (the mapped root with the longest match).
void install_drives_from_environment(const std::string& rescue = "");

// The same from an explicit mapping; `working_dir` (a host path) stands in for the
// process's working directory. Each drive starts at the directory of `working_dir` on
// it, or at its root. A working directory below a hidden (dot) directory starts at the
// deepest directory DOS can name; one on no drive starts at the root of C: (or of the
// first mapped drive when C: is not mapped). A non-empty `library` is mapped as L:
// (unless `roots` maps L: itself), read-only: nothing is created or replaced there. It
// starts at its root and is never the drive the program starts on, so a start inside the
// library saves where it did before. A non-empty `rescue` is mapped as R: the same way
// (unless `roots` maps R:), and is a drive only while the folder holds a file: it need not
// exist yet.
void install_drives(const DriveMap& roots, const std::string& working_dir,
                    const std::string& library = "", const std::string& rescue = "");

// Drives for a scope, for tests: installs `roots` and puts the previous table (drives,
// current drive, current directories) back when it ends.
class DriveInstallation {
 public:
  DriveInstallation(const DriveMap& roots, const std::string& working_dir,
                    const std::string& library = "", const std::string& rescue = "");
  ~DriveInstallation();
  DriveInstallation(const DriveInstallation&) = delete;
  DriveInstallation& operator=(const DriveInstallation&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace dos
