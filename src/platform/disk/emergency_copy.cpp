#include "platform/disk/emergency_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr size_t kMaxBytes = 8192;
constexpr size_t kMaxPath = 4096;
constexpr unsigned kMaxNumber = 99999;

char g_folder[kMaxPath] = {};
char g_prefix[16] = {};
char g_extension[16] = {};
char g_written[kMaxPath] = {};
char g_report[256] = {};
char g_shown_folder[kMaxPath] = {};  // the folder as the report names it: ~ for $HOME

// Two buffers: the program fills the one not published, then switches, so a handler that
// interrupts it always finds whole bytes.
uint8_t g_bytes[2][kMaxBytes];
size_t g_size[2] = {0, 0};
std::atomic<int> g_published{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Bounded string building without the C library's formatting (not async-signal-safe).
struct Path {
  char text[kMaxPath];
  size_t len = 0;
  bool ok = true;
  Path& add(const char* s) {
    for (; *s; ++s) {
      if (len + 1 >= sizeof text) ok = false;
      if (!ok) break;
      text[len++] = *s;
    }
    text[len] = '\0';
    return *this;
  }
  Path& number(unsigned long v, int digits) {
    char d[24];
    int n = 0;
    do {
      d[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 || n < digits);
    char s[24];
    for (int i = 0; i < n; ++i) s[i] = d[n - 1 - i];
    s[n] = '\0';
    return add(s);
  }
};

// mkdir -p: each ancestor, then the folder itself; only the user may enter them.
bool make_folder() {
  Path p;
  p.add(g_folder);
  for (size_t i = 1; i <= p.len; ++i) {
    if (p.text[i] != '/' && p.text[i] != '\0') continue;
    const char keep = p.text[i];
    p.text[i] = '\0';
    const int r = mkdir(p.text, 0700);
    p.text[i] = keep;
    if (r != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool write_all(int fd, const uint8_t* b, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The temporary file under its final name, unless one of that name exists. link() is
// refused by some file systems; renaming without replacing serves there.
enum class Placed { yes, name_taken, failed };
Placed place(const char* tmp, const char* final_name) {
  if (link(tmp, final_name) == 0) return Placed::yes;
#ifdef __linux__
  if (errno != EEXIST &&
      syscall(SYS_renameat2, AT_FDCWD, tmp, AT_FDCWD, final_name, RENAME_NOREPLACE) == 0)
    return Placed::yes;
#endif
  return errno == EEXIST ? Placed::name_taken : Placed::failed;
}

}  // namespace

void emergency_copy_setup(const std::string& app, const std::string& prefix,
                          const std::string& extension, const std::string& report) {
  std::string folder;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/')
    folder = std::string(state) + "/" + app;
  else if (home != nullptr && home[0] == '/')
    folder = std::string(home) + "/.local/state/" + app;
  if (folder.size() + 32 >= kMaxPath) folder.clear();
  std::string shown = folder;
  if (home != nullptr && home[0] == '/' && shown.rfind(std::string(home) + "/", 0) == 0)
    shown = std::string("~").append(shown, std::strlen(home));
  std::strncpy(g_shown_folder, shown.c_str(), sizeof g_shown_folder - 1);
  std::strncpy(g_folder, folder.c_str(), sizeof g_folder - 1);
  std::strncpy(g_prefix, prefix.c_str(), sizeof g_prefix - 1);
  std::strncpy(g_extension, extension.c_str(), sizeof g_extension - 1);
  std::strncpy(g_report, report.c_str(), sizeof g_report - 1);
  g_written[0] = '\0';
}

std::string emergency_copy_folder() { return g_folder; }

void emergency_copy_publish(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxBytes) {
    g_published.store(-1);
    return;
  }
  const int next = g_published.load() == 0 ? 1 : 0;
  std::memcpy(g_bytes[next], bytes.data(), bytes.size());
  g_size[next] = bytes.size();
  g_published.store(next);
}

const char* emergency_copy_write() {
  const int which = g_published.exchange(-1);
  if (which < 0 || g_folder[0] == '\0' || !make_folder()) return nullptr;
  Path tmp;
  tmp.add(g_folder).add("/.").add(g_prefix).add("-").number(static_cast<unsigned long>(getpid()),
                                                            1);
  if (!tmp.ok) return nullptr;
  unlink(tmp.text);  // a leftover of an earlier process with this number
  const int fd = open(tmp.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  const bool whole = write_all(fd, g_bytes[which], g_size[which]) && fsync(fd) == 0;
  if (close(fd) != 0 || !whole) {
    unlink(tmp.text);
    return nullptr;
  }
  Placed placed = Placed::name_taken;
  Path final_name;
  for (unsigned n = 1; n <= kMaxNumber && placed == Placed::name_taken; ++n) {
    final_name = Path{};
    final_name.add(g_folder).add("/").add(g_prefix).number(n, 5).add(g_extension);
    placed = final_name.ok ? place(tmp.text, final_name.text) : Placed::failed;
  }
  unlink(tmp.text);
  if (placed != Placed::yes) return nullptr;
  if (const int dir = open(g_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);  // the new name lasts, too
    close(dir);
  }
  std::memcpy(g_written, final_name.text, final_name.len + 1);
  return g_written;
}

void emergency_copy_report(int fd) {
  if (g_written[0] == '\0') return;
  Path line;
  line.add(g_report).add(g_shown_folder).add(g_written + std::strlen(g_folder)).add("\n");
  [[maybe_unused]] auto r = write(fd, line.text, line.len);
}

}  // namespace platform
