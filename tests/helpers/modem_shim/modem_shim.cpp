// LD_PRELOAD library: modem lines for pseudo-terminals. A pty has no RTS, CTS, DTR, DSR
// or DCD, and refuses TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC. This library answers
// them for both ends of a pty pair as a null-modem cable would: each end's RTS is the
// other end's CTS, each end's DTR the other end's DSR and DCD. The lines of pty N live in
// a small shared file, <dir>/tuergong-modem-pts<N>, so that two processes (the program
// and the emulator, each started with this library) see each other's lines; <dir> is
// TUERGONG_MODEM_SHIM_DIR, else /tmp; each process maps it once per pty. Like a serial
// driver, opening a pty slave raises its DTR and RTS; TIOCSERGETLSR reports the
// transmitter as empty at all times, as a driver does that answers from an old copy of
// the chip's status. All other calls go to the C library unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn real_ioctl() {
  static IoctlFn fn = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  return fn;
}

// Unix98 pty slaves have majors 136 to 143.
constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143;

struct Lines {
  std::atomic<uint64_t> stamp;   // creation time of the slave node: a new pty starts afresh
  std::atomic<uint32_t> out[2];  // TIOCM_RTS | TIOCM_DTR of the master (0) and the slave (1)
};

// Which pty and which end a descriptor is; false for anything else.
bool pty_end(int fd, int& number, int& end) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major_no = major(st.st_rdev);
  if (major_no >= kPtySlaveMajorFirst && major_no <= kPtySlaveMajorLast) {
    number = static_cast<int>((major_no - kPtySlaveMajorFirst) * 256 + minor(st.st_rdev));
    end = 1;
    return true;
  }
  unsigned n = 0;
  if (real_ioctl()(fd, TIOCGPTN, &n) == 0) {
    number = static_cast<int>(n);
    end = 0;
    return true;
  }
  return false;
}

// The shared file of pty N, mapped into this process.
Lines* map_lines(int number) {
  const char* dir = getenv("TUERGONG_MODEM_SHIM_DIR");
  char path[512];
  snprintf(path, sizeof path, "%s/tuergong-modem-pts%d", dir && *dir ? dir : "/tmp", number);
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, sizeof(Lines)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mem = mmap(nullptr, sizeof(Lines), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return mem == MAP_FAILED ? nullptr : static_cast<Lines*>(mem);
}

// The lines of pty N, mapped on first use and kept for the life of the process. A new pty
// of the same number (its slave node has another creation time) starts with all lines off.
Lines* lines_of(int number) {
  char slave[64];
  snprintf(slave, sizeof slave, "/dev/pts/%d", number);
  struct stat st {};
  if (stat(slave, &st) != 0) return nullptr;
  const uint64_t stamp = static_cast<uint64_t>(st.st_ctim.tv_sec) * 1'000'000'000u +
                         static_cast<uint64_t>(st.st_ctim.tv_nsec);

  static std::mutex mutex;
  static std::map<int, Lines*> mapped;
  Lines* lines = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    Lines*& slot = mapped[number];
    if (!slot) slot = map_lines(number);
    lines = slot;
  }
  if (!lines) return nullptr;
  uint64_t seen = lines->stamp.load();
  if (seen != stamp && lines->stamp.compare_exchange_strong(seen, stamp)) {
    lines->out[0] = 0;
    lines->out[1] = 0;
  }
  return lines;
}

int modem_ioctl(int fd, unsigned long request, int* arg) {
  int number = 0, end = 0;
  if (!pty_end(fd, number, end)) return -2;  // not a pty: the C library's turn
  Lines* lines = lines_of(number);
  if (!lines || !arg) {
    errno = EIO;
    return -1;
  }
  constexpr uint32_t kOut = TIOCM_RTS | TIOCM_DTR;
  std::atomic<uint32_t>& mine = lines->out[end];
  const uint32_t bits = static_cast<uint32_t>(*arg) & kOut;
  switch (request) {
    case TIOCMGET: {
      const uint32_t own = mine.load();
      const uint32_t far = lines->out[1 - end].load();
      int v = static_cast<int>(own);
      if (far & TIOCM_RTS) v |= TIOCM_CTS;
      if (far & TIOCM_DTR) v |= TIOCM_DSR | TIOCM_CD;
      *arg = v;
      return 0;
    }
    case TIOCMSET:
      mine = bits;
      return 0;
    case TIOCMBIS:
      mine |= bits;
      return 0;
    case TIOCMBIC:
      mine &= ~bits;
      return 0;
    default:
      return -2;
  }
}

}  // namespace

extern "C" {

// Present so that a process can tell the library is loaded.
int tuergong_modem_shim_loaded = 1;

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) {
    const int r = modem_ioctl(fd, request, static_cast<int*>(arg));
    if (r != -2) return r;
  }
  int number = 0, end = 0;
  if (request == TIOCSERGETLSR && arg && pty_end(fd, number, end)) {
    *static_cast<unsigned*>(arg) = TIOCSER_TEMT;
    return 0;
  }
  return real_ioctl()(fd, request, arg);
}

// Opening a tty raises DTR and RTS (the kernel does so whenever a rate is set).
int open(const char* path, int flags, ...) {
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  const int fd = real_open(path, flags, mode);
  int number = 0, end = 0;
  if (fd >= 0 && pty_end(fd, number, end) && end == 1) {
    if (Lines* lines = lines_of(number)) lines->out[1] |= TIOCM_RTS | TIOCM_DTR;
  }
  return fd;
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

}  // extern "C"
