// DOS drives over a temporary directory tree, for tests. C: (and, when asked for, D:)
// is a fresh empty host directory; the program starts on C: in its root. Afterwards the
// trees are removed, injected disk faults are cleared, and the drive table that was
// installed before is back.
//
//   TempDrives drives;                      // C:\ is drives.root('C')
//   drives.make_dir("LIEDER");              // host directory <root>/LIEDER
//   drives.write_file("LIEDER/abc.lid", {0, 0, 0, 0, 16, 0, 19, 5});
//   drives.start_in("LIEDER");              // as if started there: C:\LIEDER current
//   EXPECT_EQ(drives.read_file("LIEDER/abc.lid").size(), 8u);
//
// Host paths relative to a drive's root use "/" and the host spelling of the names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/drives.h"

namespace testing_support {

class TempDrives {
 public:
  enum class Drives { c_only, c_and_d };
  explicit TempDrives(Drives which = Drives::c_only);
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Host directory of the drive's root.
  std::string root(char drive = 'C') const;
  // Host path of `rel` below the drive's root.
  std::string host(const std::string& rel, char drive = 'C') const;

  void make_dir(const std::string& rel, char drive = 'C') const;
  void write_file(const std::string& rel, const std::vector<uint8_t>& bytes,
                  char drive = 'C') const;
  void write_text(const std::string& rel, const std::string& text, char drive = 'C') const;
  std::vector<uint8_t> read_file(const std::string& rel, char drive = 'C') const;
  bool exists(const std::string& rel, char drive = 'C') const;
  // Permission bits of a host file or directory (for example 0555 to make it read-only).
  void set_mode(const std::string& rel, unsigned mode, char drive = 'C') const;
  unsigned mode(const std::string& rel, char drive = 'C') const;
  // The names a host directory holds, hidden ones included, sorted.
  std::vector<std::string> list(const std::string& rel = "", char drive = 'C') const;

  // Installs the drives again as if the program had been started in host directory
  // `rel` of `drive` (every drive's current directory starts afresh).
  void start_in(const std::string& rel, char drive = 'C') const;

 private:
  dos::DriveMap map() const;
  std::string base_;  // holds c/ and d/
  bool with_d_ = false;
  std::optional<dos::DriveInstallation> installation_;
};

}  // namespace testing_support
