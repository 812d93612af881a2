#include "platform/disk/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include "platform/disk/web_storage.h"
#endif

namespace dos::disk {
namespace {

// The new files being written, where a signal handler can find them at any moment: fixed
// slots, each marked taken only once its name is in place.
constexpr int kPendingSlots = 8;
struct PendingSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> named{false};
  char path[PATH_MAX] = {};
};
PendingSlot g_pending[kPendingSlots];

int remember_pending(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    bool expected = false;
    if (!g_pending[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    g_pending[i].named.store(true);
    return i;
  }
  return -1;  // more at once than any program here writes: not removed on a signal
}

void forget_pending(Replacement& r) {
  if (r.pending_slot < 0) return;
  g_pending[r.pending_slot].named.store(false);
  g_pending[r.pending_slot].taken.store(false);
  r.pending_slot = -1;
}

// Signals wait while the hidden file is made and put where the handler finds it: one
// arriving between the two would end the program with the file left behind. (Held for the
// calling thread; the converter, which a user interrupts mid-write, has no other.)
class SignalsHeld {
 public:
  SignalsHeld() {
#ifndef __EMSCRIPTEN__
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
#endif
  }
  ~SignalsHeld() {
#ifndef __EMSCRIPTEN__
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#ifndef __EMSCRIPTEN__
  sigset_t before_{};  // the browser's build has no signals to hold
#endif
};

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable (in the browser the file was stored before the rename).
void flush_directory(const std::string& file_path) {
#ifdef __EMSCRIPTEN__
  (void)file_path;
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
  if (overwrite == Overwrite::allowed) {
#ifdef __EMSCRIPTEN__
    if (!store_browser_file(r.temp_path, r.target_path)) return false;
#endif
    return ::rename(r.temp_path.c_str(), r.target_path.c_str()) == 0;
  }
#ifdef __EMSCRIPTEN__
  // The browser's file system has neither the exclusive rename nor hard links; nothing of
  // this tab runs between the look and the rename, and the storage refuses a file that
  // another tab has written since this one saw it.
  struct stat st;
  if (::lstat(r.target_path.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return store_browser_file(r.temp_path, r.target_path) &&
         ::rename(r.temp_path.c_str(), r.target_path.c_str()) == 0;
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

namespace {

// Whether a link that the link at `path` leads to (directly or further on) has another
// owner than `owner`; each link's text is read against the folder the link stands in.
bool chain_changes_owner(std::string path, uid_t owner) {
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit; look_at's stat passed
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n < 0 || static_cast<size_t>(n) == sizeof to) return false;
    std::string next(to, static_cast<size_t>(n));
    if (next[0] != '/') {
      const size_t slash = path.rfind('/');
      next.insert(0, slash == std::string::npos ? "" : path.substr(0, slash + 1));
    }
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    if (st.st_uid != owner) return true;
    path = std::move(next);
  }
  return false;
}

}  // namespace

std::optional<Target> look_at(const std::string& path) {
  Target t;
  t.file = path;
  if (::lstat(path.c_str(), &t.st) != 0) {
    if (errno != ENOENT) return std::nullopt;
    // No entry of the name, as long as the folder it would go in can be searched.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat dir_st {};
    if (::stat(dir.c_str(), &dir_st) != 0) return std::nullopt;
    if (!S_ISDIR(dir_st.st_mode)) {
      errno = ENOTDIR;
      return std::nullopt;
    }
    return t;
  }
  if (S_ISLNK(t.st.st_mode)) {
    t.is_link = true;
    t.link_st = t.st;
    if (::stat(path.c_str(), &t.st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      t.kind = Target::Kind::dangling_link;
      return t;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    t.file = real;
    std::free(real);
    t.chain_changes_owner = chain_changes_owner(path, t.link_st.st_uid);
  }
  t.kind = S_ISREG(t.st.st_mode) ? Target::Kind::file : Target::Kind::not_a_file;
  return t;
}

bool own_link(const Target& t) {
  const uid_t me = ::geteuid();
  return !t.is_link || (t.link_st.st_uid == me && !t.chain_changes_owner && t.st.st_uid == me);
}

bool lies_below(const std::string& file, const std::string& root) {
  if (root == "/") return !file.empty() && file[0] == '/';
  return file.compare(0, root.size(), root) == 0 &&
         (file.size() == root.size() || file[root.size()] == '/');
}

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
  const SignalsHeld held;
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
  r.pending_slot = remember_pending(r.temp_path);
  return r;
}

void remove_pending_replacements() {
  for (PendingSlot& slot : g_pending)
    if (slot.named.load()) ::unlink(slot.path);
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
    forget_pending(r);
    errno = why;
    return false;
  }
  forget_pending(r);
  flush_directory(r.target_path);
  return true;
}

void drop_replacement(Replacement& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  ::unlink(r.temp_path.c_str());
  forget_pending(r);
}

bool write_file_replacing(const std::string& path,
                          const std::function<bool(const PieceWriter&)>& produce,
                          Overwrite overwrite, Refused* refused) {
  const auto refuse = [&](Refused why, int error) {
    if (refused) *refused = why;
    errno = error;
    return false;
  };
  if (refused) *refused = Refused::no;
  const auto t = look_at(path);
  if (!t) return false;
  const bool exists = t->kind != Target::Kind::absent;
  if (t->kind == Target::Kind::not_a_file || t->kind == Target::Kind::dangling_link)
    return refuse(Refused::not_a_file, t->kind == Target::Kind::dangling_link ? ENOENT
                                       : S_ISDIR(t->st.st_mode)               ? EISDIR
                                                                              : EINVAL);
  if (exists && overwrite == Overwrite::never) return refuse(Refused::exists, EEXIST);
  if (!own_link(*t)) return refuse(Refused::foreign_link, EPERM);
  auto r = open_replacement(t->file, exists ? &t->st : nullptr);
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
                          Overwrite overwrite, Refused* refused) {
  return write_file_replacing(
      path, [&](const PieceWriter& write) { return write(bytes); }, overwrite, refused);
}

}  // namespace dos::disk
