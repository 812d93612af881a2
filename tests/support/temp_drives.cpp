/*
 * Lays out one temporary directory with a folder per drive and installs these as DOS drives for
 * the object's lifetime. The file helpers turn a relative path into a host path through host() and
 * root(), then use the host file system directly, so they can prepare or check files independently
 * of the DOS layer.
 */
#include "support/temp_drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/disk/disk.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDrives::TempDrives(Drives which) : with_d_(which == Drives::c_and_d) {
  std::string templ = (fs::temp_directory_path() / "tuergong-drives-XXXXXX").string();
  // mkdtemp writes the real name over the six X in place, so it needs this string's own buffer.
  if (!mkdtemp(templ.data())) throw std::runtime_error("no temporary directory");
  base_ = templ;
  fs::create_directory(root('C'));
  if (with_d_) fs::create_directory(root('D'));
  installation_.emplace(map(), root('C'));
}

TempDrives::~TempDrives() {
  // The drives are uninstalled while their directories still exist.
  installation_.reset();
  dos::set_disk_faults({});
  // Errors from the walk and the removal land in ec, as an exception leaving a destructor would
  // end the test program. Symbolic links are skipped because fs::permissions follows them and
  // would change the target, perhaps outside this tree.
  std::error_code ec;
  // Write bits back first, so that a read-only directory does not keep its files.
  for (auto it = fs::recursive_directory_iterator(base_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(base_, ec);
}

dos::DriveMap TempDrives::map() const {
  dos::DriveMap m{{'C', root('C')}};
  if (with_d_) m['D'] = root('D');
  return m;
}

// Any letter other than 'D' means the C: folder.
std::string TempDrives::root(char drive) const { return base_ + (drive == 'D' ? "/d" : "/c"); }

std::string TempDrives::host(const std::string& rel, char drive) const {
  return rel.empty() ? root(drive) : root(drive) + "/" + rel;
}

void TempDrives::make_dir(const std::string& rel, char drive) const {
  fs::create_directories(host(rel, drive));
}

void TempDrives::write_file(const std::string& rel, const std::vector<uint8_t>& bytes,
                            char drive) const {
  std::ofstream out(host(rel, drive), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << host(rel, drive);
}

void TempDrives::write_text(const std::string& rel, const std::string& text, char drive) const {
  write_file(rel, std::vector<uint8_t>(text.begin(), text.end()), drive);
}

std::vector<uint8_t> TempDrives::read_file(const std::string& rel, char drive) const {
  std::ifstream in(host(rel, drive), std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file; exists() tells
  // them apart.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

bool TempDrives::exists(const std::string& rel, char drive) const {
  return fs::exists(host(rel, drive));
}

void TempDrives::set_mode(const std::string& rel, unsigned mode, char drive) const {
  fs::permissions(host(rel, drive), static_cast<fs::perms>(mode), fs::perm_options::replace);
}

unsigned TempDrives::mode(const std::string& rel, char drive) const {
  return static_cast<unsigned>(fs::status(host(rel, drive)).permissions()) & 07777;
}

std::vector<std::string> TempDrives::list(const std::string& rel, char drive) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(host(rel, drive)))
    names.push_back(e.path().filename().string());
  // Directory iteration has no specified order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void TempDrives::start_in(const std::string& rel, char drive) const {
  dos::install_drives(map(), host(rel, drive));
}

}  // namespace testing_support
