// File handles over host file descriptors: open, create, raw read and write, close, and
// the safe replacement of a file (new file, flush, rename over the target).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/resolve.h"
#include "platform/disk/short_names.h"

namespace dos {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 are the standard handles of DOS

struct OpenFile {
  int fd = -1;
  bool replacement = false;
  std::string temp_path;    // the new file while it is written
  std::string target_path;  // the file it replaces on close
  mode_t mode = 0;          // permission bits the target gets
  bool keep_owner = false;  // the replaced file's owner and group, where the host allows
  uid_t uid = 0;
  gid_t gid = 0;
};

std::array<OpenFile, 20> open_files{};
DiskFaults faults{};

OpenFile* file_of(int handle) {
  const int i = handle - kFirstHandle;
  if (i < 0 || i >= static_cast<int>(open_files.size()) || open_files[i].fd < 0) return nullptr;
  return &open_files[i];
}

int new_handle(const OpenFile& f) {
  for (size_t i = 0; i < open_files.size(); ++i) {
    if (open_files[i].fd < 0) {
      open_files[i] = f;
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  errno = EMFILE;
  return -1;
}

int register_fd(int fd) {
  if (fd < 0) return -1;
  OpenFile f;
  f.fd = fd;
  const int h = new_handle(f);
  if (h < 0) ::close(fd);
  return h;
}

// Where a file to be created goes: the host path of the existing entry of that name, or
// of a new file spelt as given. Nothing when the directory or the existing file is
// write-protected, the entry of the name is no regular file, or a new name is no valid
// 8.3 name.
struct CreateTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

std::optional<CreateTarget> create_target(const char* dos_path) {
  const auto parent = disk::resolve_parent(dos_path);
  if (!parent) return std::nullopt;
  const std::string dir = parent->dir.host();
  struct stat dir_st {};
  const auto view = disk::read_dir_view(dir);
  if (!view || ::stat(dir.c_str(), &dir_st) != 0) return std::nullopt;
  if (disk::write_protected(dir_st)) {
    errno = EACCES;
    return std::nullopt;
  }
  CreateTarget t;
  if (const auto name = disk::find_any_entry(dir, *view, parent->name)) {
    t.path = disk::host_join(dir, *name);
    if (::stat(t.path.c_str(), &t.st) != 0 || !S_ISREG(t.st.st_mode)) {
      errno = EEXIST;  // a renamed file would take the place of something else
      return std::nullopt;
    }
    if (disk::write_protected(t.st)) {
      errno = EACCES;
      return std::nullopt;
    }
    t.exists = true;
    return t;
  }
  if (!disk::is_short_name(parent->name)) {
    errno = EINVAL;
    return std::nullopt;
  }
  t.path = disk::host_join(dir, parent->name);
  return t;
}

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool flush_to_disk(int fd) {
  if (faults.flush_fails) {
    errno = EIO;
    return false;
  }
  return ::fsync(fd) == 0;
}

// Makes the rename itself durable.
void flush_directory(const std::string& file_path) {
  const std::string dir = file_path.substr(0, file_path.rfind('/') + 1);
  const int fd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Flushes the new file, gives it its permission bits and renames it over the target.
bool commit(OpenFile& f) {
  // The owner and group stay where the host allows it (as root, or the owner's own
  // groups); the permission bits stay in any case.
  if (f.keep_owner && ::fchown(f.fd, f.uid, f.gid) != 0) errno = 0;
  bool ok = flush_to_disk(f.fd) && ::fchmod(f.fd, f.mode) == 0;
  ok = (::close(f.fd) == 0) && ok;
  f.fd = -1;
  ok = ok && ::rename(f.temp_path.c_str(), f.target_path.c_str()) == 0;
  if (!ok) {
    ::unlink(f.temp_path.c_str());
    return false;
  }
  flush_directory(f.target_path);
  return true;
}

}  // namespace

void set_disk_faults(const DiskFaults& f) { faults = f; }

int open_read(const char* path) {
  const auto parent = disk::resolve_parent(path);
  if (!parent) return -1;
  const std::string dir = parent->dir.host();
  const auto view = disk::read_dir_view(dir);
  if (!view) return -1;
  const disk::Entry* e = disk::find_entry(*view, parent->name);
  if (!e || e->is_dir) return -1;
  return register_fd(::open(disk::host_join(dir, e->host_name).c_str(), O_RDONLY | O_CLOEXEC));
}

bool entry_exists(const char* path) {
  const auto parent = disk::resolve_parent(path);
  if (!parent) return false;
  const std::string dir = parent->dir.host();
  const auto view = disk::read_dir_view(dir);
  return view && disk::find_any_entry(dir, *view, parent->name).has_value();
}

int create_rw(const char* path) {
  const auto t = create_target(path);
  if (!t) return -1;
  return register_fd(::open(t->path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int create_replacement(const char* path) {
  auto t = create_target(path);
  if (!t) return -1;
  // A symbolic link stays a link: the file it points to is the one replaced.
  if (t->exists) {
    if (char* real = ::realpath(t->path.c_str(), nullptr)) {
      t->path = real;
      std::free(real);
    }
  }
  const size_t slash = t->path.rfind('/');
  std::string temp = t->path.substr(0, slash + 1) + "." + t->path.substr(slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  OpenFile f;
  f.fd = fd;
  f.replacement = true;
  f.temp_path = temp;
  f.target_path = t->path;
  f.mode = t->exists ? (t->st.st_mode & 07777) : default_file_mode();
  f.keep_owner = t->exists;
  f.uid = t->st.st_uid;
  f.gid = t->st.st_gid;
  const int h = new_handle(f);
  if (h < 0) {
    ::close(fd);
    ::unlink(temp.c_str());
  }
  return h;
}

int read(int handle, void* buf, unsigned count) {
  OpenFile* f = file_of(handle);
  if (!f) return -1;
  auto* p = static_cast<char*>(buf);
  unsigned done = 0;
  while (done < count) {
    const ssize_t n = ::read(f->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<int>(done) : -1;
    if (n == 0) break;
    done += static_cast<unsigned>(n);
  }
  return static_cast<int>(done);
}

int write(int handle, const void* buf, unsigned count) {
  OpenFile* f = file_of(handle);
  if (!f) return -1;
  unsigned allowed = count;
  if (faults.write_budget >= 0 && static_cast<long>(count) > faults.write_budget)
    allowed = static_cast<unsigned>(faults.write_budget);
  const auto* p = static_cast<const char*>(buf);
  unsigned done = 0;
  while (done < allowed) {
    const ssize_t n = ::write(f->fd, p + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<unsigned>(n);
  }
  if (faults.write_budget >= 0) faults.write_budget -= done;
  if (done == 0 && count > 0) {
    if (allowed == 0) errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(done);
}

int close(int handle) {
  OpenFile* f = file_of(handle);
  if (!f) return -1;
  bool ok;
  if (f->replacement) {
    ok = commit(*f);
  } else {
    ok = ::close(f->fd) == 0;
  }
  *f = OpenFile{};
  return ok ? 0 : -1;
}

void discard(int handle) {
  OpenFile* f = file_of(handle);
  if (!f) return;
  ::close(f->fd);
  if (f->replacement) ::unlink(f->temp_path.c_str());
  *f = OpenFile{};
}

}  // namespace dos
