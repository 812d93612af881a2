#include "platform/disk/rewrite_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dos::disk {

int open_in_place(const std::string& path) {
  // What is no regular file is not even opened: opening a device can act on it (a serial
  // line raises DTR, a tape rewinds), a fifo's open waits for a reader.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return -1;
  }
  // Non-blocking, so that a fifo put there meanwhile cannot hold the open up; looked at
  // again once open, for what was put there meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

bool finish_in_place(int fd) {
  const bool synced = ::fsync(fd) == 0;
  const int why = errno;
  const bool closed = ::close(fd) == 0;
  if (!synced) errno = why;
  return synced && closed;
}

}  // namespace dos::disk
