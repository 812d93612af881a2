#include "platform/disk/rewrite_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "platform/disk/emergency_copy.h"

namespace dos::disk {
namespace {

void (*g_step_hook)(InPlaceStep) = nullptr;

void step(InPlaceStep s) {
  if (g_step_hook) g_step_hook(s);
}

// The whole old content, or nothing when it cannot be read or is larger than any file the
// copies' folder keeps.
std::vector<uint8_t> old_bytes(int fd) {
  constexpr size_t kLargest = 8192;
  std::vector<uint8_t> bytes(kLargest + 1);
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have > kLargest ? 0 : have);
  return bytes;
}

bool close_keeping(int fd, int why) {
  ::close(fd);
  errno = why;
  return false;
}

}  // namespace

void set_in_place_step_hook(void (*hook)(InPlaceStep)) { g_step_hook = hook; }

bool open_in_place(const std::string& path, InPlace& file) {
  // What is no regular file is not even opened: opening a device can act on it (a serial
  // line raises DTR, a tape rewinds), a fifo's open waits for a reader.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  // Non-blocking, so that a fifo put there meanwhile cannot hold the open up; looked at
  // again once open, for what was put there meanwhile.
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return close_keeping(fd, EEXIST);
  if (::fcntl(fd, F_SETFL, 0) != 0) return close_keeping(fd, errno);
  file = InPlace{};
  file.fd = fd;
  const auto old = old_bytes(fd);
  file.held = platform::emergency_copy_hold(old);
  step(InPlaceStep::kept);
  return true;
}

bool finish_in_place(InPlace& file) {
  size_t done = 0;
  while (done < file.bytes.size()) {
    const ssize_t n = ::pwrite(file.fd, file.bytes.data() + done, file.bytes.size() - done,
                               static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      const int why = errno;
      if (done == 0)
        drop_in_place(file);  // nothing changed: the old bytes stand
      else
        ::close(file.fd);
      errno = why;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  step(InPlaceStep::written);
  bool ok = ::fsync(file.fd) == 0;
  step(InPlaceStep::flushed);
  ok = ok && ::ftruncate(file.fd, static_cast<off_t>(file.bytes.size())) == 0;
  step(InPlaceStep::cut);
  ok = ok && ::fsync(file.fd) == 0;
  const int why = errno;
  ok = ::close(file.fd) == 0 && ok;
  if (ok) platform::emergency_copy_release(file.held);
  if (!ok) errno = why;
  return ok;
}

void drop_in_place(InPlace& file) {
  ::close(file.fd);
  platform::emergency_copy_release(file.held);
}

}  // namespace dos::disk
