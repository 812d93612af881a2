#include "platform/disk/replace_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "platform/disk/web_storage.h"
#endif

namespace dos::disk {
namespace {

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable.
void flush_directory(const std::string& file_path) {
#ifdef __EMSCRIPTEN__
  (void)file_path;
  persist_browser_drive();  // in the browser: written back to the page's storage
#else
  const std::string dir = file_path.substr(0, file_path.rfind('/') + 1);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#endif
}

// Gives the new file the target's name: replacing, or only while the name is free.
bool take_name(const Replacement& r, Overwrite overwrite) {
  if (overwrite == Overwrite::allowed)
    return ::rename(r.temp_path.c_str(), r.target_path.c_str()) == 0;
#ifdef __EMSCRIPTEN__
  // The browser's file system has neither the exclusive rename nor hard links, and only
  // this program writes to it, so nothing can take the name between the look and the rename.
  struct stat st;
  if (::lstat(r.target_path.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(r.temp_path.c_str(), r.target_path.c_str()) == 0;
#else
  if (::renameat2(AT_FDCWD, r.temp_path.c_str(), AT_FDCWD, r.target_path.c_str(),
                  RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exclusive rename: a hard link fails on an existing name too.
  if (::link(r.temp_path.c_str(), r.target_path.c_str()) != 0) return false;
  ::unlink(r.temp_path.c_str());
  return true;
#endif
}

}  // namespace

std::optional<Replacement> open_replacement(std::string target_path, const struct stat* existing) {
  if (existing) {
    if (char* real = ::realpath(target_path.c_str(), nullptr)) {
      target_path = real;
      std::free(real);
    }
  }
  const size_t slash = target_path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = target_path.substr(0, name_at) + "." + target_path.substr(name_at) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Replacement r;
  r.fd = fd;
  r.temp_path = temp;
  r.target_path = target_path;
  r.mode = existing ? (existing->st_mode & 07777) : default_file_mode();
  r.keep_owner = existing != nullptr;
  if (existing) {
    r.uid = existing->st_uid;
    r.gid = existing->st_gid;
  }
  return r;
}

bool commit_replacement(Replacement& r, Overwrite overwrite) {
  // The owner and group stay where the host allows it (as root, or the owner's own
  // groups); the permission bits stay in any case.
  if (r.keep_owner && ::fchown(r.fd, r.uid, r.gid) != 0) errno = 0;
  bool ok = ::fsync(r.fd) == 0 && ::fchmod(r.fd, r.mode) == 0;
  ok = (::close(r.fd) == 0) && ok;
  r.fd = -1;
  ok = ok && take_name(r, overwrite);
  if (!ok) {
    const int why = errno;
    ::unlink(r.temp_path.c_str());
    errno = why;
    return false;
  }
  flush_directory(r.target_path);
  return true;
}

void drop_replacement(Replacement& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  ::unlink(r.temp_path.c_str());
}

bool write_file_replacing(const std::string& path,
                          const std::function<bool(const PieceWriter&)>& produce,
                          Overwrite overwrite) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && overwrite == Overwrite::never) {
    errno = EEXIST;
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  auto r = open_replacement(path, exists ? &st : nullptr);
  if (!r) return false;
  int why = EIO;
  const auto write_piece = [&](std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(r->fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = n < 0 ? errno : ENOSPC;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  };
  if (!produce(write_piece)) {
    drop_replacement(*r);
    errno = why;
    return false;
  }
  return commit_replacement(*r, overwrite);
}

bool write_file_replacing(const std::string& path, std::span<const uint8_t> bytes,
                          Overwrite overwrite) {
  return write_file_replacing(
      path, [&](const PieceWriter& write) { return write(bytes); }, overwrite);
}

}  // namespace dos::disk
