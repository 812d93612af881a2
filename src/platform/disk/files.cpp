// File handles over host file descriptors: open, create, raw read and write, close, and
// the safe replacement of a file (new file, flush, rename over the target), or where the
// directory takes no new file, its rewrite in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/replace_file.h"
#include "platform/disk/resolve.h"
#include "platform/disk/rewrite_in_place.h"
#include "platform/disk/short_names.h"

namespace dos {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 are the standard handles of DOS

struct OpenFile {
  enum class Kind { plain, replacement, in_place };
  int fd = -1;
  Kind kind = Kind::plain;
  disk::Replacement pending;  // of a replacement: the new file and the one it replaces on close
  disk::InPlace in_place;     // of a rewrite in place: its new content, written on close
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
// of a new file spelt as given. Nothing on a read-only drive, when the existing file is
// write-protected or its entry no regular file (nor a link to one), when a link leads out
// of the drive, or when a new name is no valid 8.3 name or would go into a
// write-protected directory.
struct CreateTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

// Whether `file` (links resolved) lies on the drive: a save never leaves it through a link.
bool on_drive(const std::string& file, int drive) {
  const std::string& root = disk::drive_table().drives[drive].root;
  char* real = ::realpath(root.c_str(), nullptr);
  if (!real) return false;
  const bool below = disk::lies_below(file, real);
  std::free(real);
  return below;
}

std::optional<CreateTarget> create_target(const char* dos_path) {
  const auto parent = disk::resolve_parent(dos_path);
  if (!parent) return std::nullopt;
  if (disk::drive_table().drives[parent->dir.drive].read_only) {
    errno = EROFS;  // the song library
    return std::nullopt;
  }
  const std::string dir = parent->dir.host();
  struct stat dir_st {};
  const auto view = disk::read_dir_view(dir, disk::names_for(parent->name));
  if (!view || ::stat(dir.c_str(), &dir_st) != 0) return std::nullopt;
  CreateTarget t;
  if (const auto name = disk::find_any_entry(dir, *view, parent->name)) {
    t.path = disk::host_join(dir, *name);
    const auto found = disk::look_at(t.path);
    if (!found || found->kind != disk::Target::Kind::file) {
      errno = EEXIST;  // a renamed file would take the place of something else
      return std::nullopt;
    }
    if (found->is_link && !on_drive(found->file, parent->dir.drive)) {
      errno = EXDEV;
      return std::nullopt;
    }
    t.st = found->st;
    if (disk::write_protected(t.st)) {
      errno = EACCES;
      return std::nullopt;
    }
    t.exists = true;
    return t;
  }
  if (disk::write_protected(dir_st)) {
    errno = EACCES;
    return std::nullopt;
  }
  if (!disk::is_short_name(parent->name)) {
    errno = EINVAL;
    return std::nullopt;
  }
  t.path = disk::host_join(dir, parent->name);
  disk::name_new_file(dir, parent->name, parent->name);
  return t;
}

// A hidden new file of a save that never finished (the program killed outright):
// ".NAME.lid.XXXXXX", as open_replacement names them.
bool stale_save_name(std::string_view name) {
  constexpr std::string_view kLid = ".lid.";
  constexpr size_t kRandom = 6;
  if (name.size() < 1 + 1 + kLid.size() + kRandom || name[0] != '.') return false;
  const std::string_view random = name.substr(name.size() - kRandom);
  if (!std::all_of(random.begin(), random.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return false;
  const std::string_view ext = name.substr(name.size() - kRandom - kLid.size(), kLid.size());
  return std::equal(ext.begin(), ext.end(), kLid.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Removes such files of the running user from `dir` when they have not changed for a
// day: no save takes that long, so none of them is still being written.
void remove_stale_saves(const std::string& dir) {
  constexpr time_t kStaleSeconds = time_t{24} * 60 * 60;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    if (!stale_save_name(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleSeconds)
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// A replacement: flushes the new file, gives it its permission bits and renames it over
// the target. A rewrite in place: writes the new content over the old (rewrite_in_place.h).
bool commit(OpenFile& f) {
  if (faults.flush_fails) {
    if (f.kind == OpenFile::Kind::replacement)
      disk::drop_replacement(f.pending);
    else
      disk::drop_in_place(f.in_place);
    errno = EIO;
    return false;
  }
  if (f.kind == OpenFile::Kind::in_place) return disk::finish_in_place(f.in_place);
  return disk::commit_replacement(f.pending);
}

// Whether the directory that really holds a file (behind any link) is not write-protected,
// so that its replacement can be made beside it.
bool replaceable_beside(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  std::string dir = real;
  std::free(real);
  dir.erase(dir.rfind('/') + 1);
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && !disk::write_protected(st);
}

int rewrite_in_place(const std::string& path) {
  OpenFile f;
  if (!disk::open_in_place(path, f.in_place)) return -1;
  f.fd = f.in_place.fd;
  f.kind = OpenFile::Kind::in_place;
  const int h = new_handle(f);
  if (h < 0) disk::drop_in_place(f.in_place);
  return h;
}

}  // namespace

void set_disk_faults(const DiskFaults& f) { faults = f; }

int open_read(const char* path) {
  const auto parent = disk::resolve_parent(path);
  if (!parent) return -1;
  const std::string dir = parent->dir.host();
  const auto view = disk::read_dir_view(dir, disk::names_for(parent->name));
  if (!view) return -1;
  const disk::Entry* e = disk::find_entry(*view, parent->name);
  if (!e || e->is_dir) return -1;
  return register_fd(::open(disk::host_join(dir, e->host_name).c_str(), O_RDONLY | O_CLOEXEC));
}

bool entry_exists(const char* path) {
  const auto parent = disk::resolve_parent(path);
  if (!parent) return false;
  const std::string dir = parent->dir.host();
  const auto view = disk::read_dir_view(dir, disk::names_for(parent->name));
  return view && disk::find_any_entry(dir, *view, parent->name).has_value();
}

int create_rw(const char* path) {
  const auto t = create_target(path);
  if (!t) return -1;
  const int create = t->exists ? 0 : O_CREAT;
  return register_fd(::open(t->path.c_str(), O_RDWR | create | O_TRUNC | O_CLOEXEC, 0666));
}

int create_replacement(const char* path) {
  auto t = create_target(path);
  if (!t) return -1;
  // A directory that takes no new file cannot hold the replacement beside its file: the
  // file is then rewritten where it stands.
  if (t->exists && !replaceable_beside(t->path)) return rewrite_in_place(t->path);
  auto r = disk::open_replacement(t->path, t->exists ? &t->st : nullptr);
  if (!r && t->exists && (errno == EACCES || errno == EPERM)) return rewrite_in_place(t->path);
  if (!r) return -1;
  remove_stale_saves(r->temp_path.substr(0, r->temp_path.rfind('/') + 1));
  OpenFile f;
  f.fd = r->fd;
  f.kind = OpenFile::Kind::replacement;
  f.pending = *r;
  const int h = new_handle(f);
  if (h < 0) disk::drop_replacement(*r);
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
  if (f->kind == OpenFile::Kind::in_place) {  // the whole content goes over the old at once
    f->in_place.bytes.insert(f->in_place.bytes.end(), p, p + allowed);
    done = allowed;
  }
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
  if (f->kind == OpenFile::Kind::plain) {
    ok = ::close(f->fd) == 0;
  } else {
    ok = commit(*f);
  }
  *f = OpenFile{};
  return ok ? 0 : -1;
}

void discard(int handle) {
  OpenFile* f = file_of(handle);
  if (!f) return;
  if (f->kind == OpenFile::Kind::replacement)
    disk::drop_replacement(f->pending);
  else if (f->kind == OpenFile::Kind::in_place)
    disk::drop_in_place(f->in_place);  // the file stays as it was
  else
    ::close(f->fd);
  *f = OpenFile{};
}

}  // namespace dos
