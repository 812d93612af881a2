// Writing and reporting emergency copies; everything here may run in a signal handler.
#include "platform/disk/emergency_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/disk/emergency_copy_state.h"
#include "platform/error_text.h"

#ifdef __EMSCRIPTEN__
#include "platform/disk/web_storage.h"
#endif

namespace platform {
namespace emergency {

State& state() {
  static State s;
  return s;
}

Path& Path::add(const char* s) {
  for (; *s; ++s) {
    if (len + 1 >= sizeof text) ok = false;
    if (!ok) break;
    text[len++] = *s;
  }
  text[len] = '\0';
  return *this;
}

Path& Path::number(unsigned long v, int digits) {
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

Path copy_path(unsigned number) {
  Path p;
  p.add(state().folder).add("/").add(state().prefix).number(number, 5).add(state().extension);
  return p;
}

Path temporary_path(long pid, bool whole) {
  Path p;
  p.add(state().folder)
      .add("/.")
      .add(state().prefix)
      .add("-")
      .number(static_cast<unsigned long>(pid), 1);
  if (!whole) p.add(".part");
  return p;
}

namespace {

// Two buffers: the program fills the one not published, then switches, so a handler that
// interrupts it always finds whole bytes.
uint8_t g_bytes[2][kMaxBytes];
size_t g_size[2] = {0, 0};
std::atomic<int> g_published{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// A copy being written: a signal handled on another thread meanwhile waits for it.
std::atomic<bool> g_writing{false};
static_assert(std::atomic<bool>::is_always_lock_free);
char g_written[kMaxPath] = {};

void fail(Failure why, int error_number = 0) {
  state().failure = why;
  state().failure_errno = error_number;
  state().failure_reported = false;
}

bool write_all(int fd, const uint8_t* b, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;
    if (w <= 0) return false;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The temporary file under a final name, unless one of that name exists. link() is
// refused by some file systems; renaming without replacing serves there.
enum class Placed { yes, name_taken, failed };
Placed place(const char* tmp, const char* final_name) {
  if (link(tmp, final_name) == 0) return Placed::yes;
#ifdef __linux__
  // If the rename fails too, its errno replaces that of link and decides the result below.
  if (errno != EEXIST &&
      syscall(SYS_renameat2, AT_FDCWD, tmp, AT_FDCWD, final_name, RENAME_NOREPLACE) == 0)
    return Placed::yes;
#endif
  return errno == EEXIST ? Placed::name_taken : Placed::failed;
}

}  // namespace

// mkdir -p: each ancestor, then the folder itself; only the user may enter them.
bool make_folder() {
  Path p;
  p.add(state().folder);
  for (size_t i = 1; i <= p.len; ++i) {
    if (p.text[i] != '/' && p.text[i] != '\0') continue;
    const char keep = p.text[i];
    p.text[i] = '\0';
    const int r = mkdir(p.text, 0700);
    p.text[i] = keep;
    if (r != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  if (stat(p.text, &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

bool write_whole(const uint8_t* bytes, size_t size, Path& whole) {
  const Path part = temporary_path(getpid(), false);
  whole = temporary_path(getpid(), true);
  if (!part.ok || !whole.ok) {
    fail(Failure::system_error, ENAMETOOLONG);
    return false;
  }
  unlink(part.text);  // a leftover of an earlier process with this number
  const int fd = open(part.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    fail(Failure::system_error, errno);
    return false;
  }
  bool ok = write_all(fd, bytes, size) && fsync(fd) == 0;
  int why = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (ok && rename(part.text, whole.text) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    unlink(part.text);
    fail(Failure::system_error, why);
    return false;
  }
  return true;
}

namespace {

void note_made(unsigned number) {
  State& s = state();
  constexpr int kSlots = static_cast<int>(sizeof s.made / sizeof s.made[0]);
  if (s.made_count > 0 && s.made[(s.made_count - 1) % kSlots] == number) return;
  s.made[s.made_count % kSlots] = number;
  ++s.made_count;
}

const char* write_published(int which) {
  State& s = state();
  const uint8_t* bytes = g_bytes[which];
  const size_t size = g_size[which];
  struct stat latest {};
  if (s.latest_known && s.latest_size == size && std::memcmp(s.latest_bytes, bytes, size) == 0 &&
      stat(copy_path(s.latest).text, &latest) == 0) {
    note_made(s.latest);
    const Path p = copy_path(s.latest);
    std::memcpy(g_written, p.text, p.len + 1);
    return g_written;
  }
  if (s.folder[0] == '\0') {
    fail(Failure::no_folder);
    return nullptr;
  }
  if (!make_folder()) {
    fail(Failure::system_error, errno);
    return nullptr;
  }
  Path whole;
  if (!write_whole(bytes, size, whole)) return nullptr;
  const unsigned number = place_copy(whole.text);
  unlink(whole.text);
  if (number == 0) return nullptr;
  if (const int dir = open(s.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);  // the new name lasts, too
    close(dir);
  }
  remember_latest(number, bytes, size);
  note_made(number);
  const Path p = copy_path(number);
  std::memcpy(g_written, p.text, p.len + 1);
  return g_written;
}

// The writer's turn, after another thread's copy (waited for two seconds at most: a writer
// stuck on a hung disk must not keep a signal from ending the program).
void take_writers_turn() {
  for (int i = 0; i < 2000 && g_writing.exchange(true); ++i) {
    const timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
  }
}

}  // namespace

void lock_writers(sigset_t& before) {
  sigset_t all{};
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  take_writers_turn();
}

void unlock_writers(const sigset_t& before) {
  g_writing.store(false);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

unsigned place_copy(const char* whole_tmp) {
  State& s = state();
  Placed placed = Placed::name_taken;
  unsigned n = s.latest;
  for (unsigned tries = 0; tries < kMaxNumber && placed == Placed::name_taken; ++tries) {
    n = n >= kMaxNumber ? 1 : n + 1;
    const Path final_name = copy_path(n);
    placed = final_name.ok ? place(whole_tmp, final_name.text) : Placed::failed;
  }
  if (placed == Placed::yes) return n;
  if (placed == Placed::name_taken)
    fail(Failure::all_names_taken);
  else
    fail(Failure::system_error, errno);
  return 0;
}

void remember_latest(unsigned number, const uint8_t* bytes, size_t size) {
  State& s = state();
  s.latest = number;
  s.latest_known = size <= kMaxBytes;
  s.latest_size = s.latest_known ? size : 0;
  if (s.latest_known) std::memcpy(s.latest_bytes, bytes, size);
}

}  // namespace emergency

using namespace emergency;

void emergency_copy_publish(std::span<const uint8_t> bytes) {
#ifdef __EMSCRIPTEN__
  dos::disk::offer_unsaved_melody(bytes);  // the page keeps it past the tab (no signals there)
#endif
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
  sigset_t before{};
  lock_writers(before);
  const int which = g_published.exchange(-1);
  const char* written = which >= 0 ? write_published(which) : nullptr;
  unlock_writers(before);
  return written;
}

void emergency_copy_report(int fd) {
  State& s = state();
  constexpr int kSlots = static_cast<int>(sizeof s.made / sizeof s.made[0]);
  if (s.reported < s.made_count - kSlots) s.reported = s.made_count - kSlots;
  for (; s.reported < s.made_count; ++s.reported) {
    const Path copy = copy_path(s.made[s.reported % kSlots]);
    Path line;
    line.add(s.kept).add(s.shown_folder).add(copy.text + std::strlen(s.folder)).add("\n");
    [[maybe_unused]] auto r = write(fd, line.text, line.len);
  }
  if (s.failure == Failure::none || s.failure_reported) return;
  s.failure_reported = true;
  Path line;
  line.add(s.failed);
  if (s.failure != Failure::no_folder) line.add(s.shown_folder).add(": ");
  switch (s.failure) {
    case Failure::no_folder:
      line.add(s.no_home);
      break;
    case Failure::all_names_taken:
      line.add("alle Namen von ").add(s.prefix).add("00001").add(s.extension).add(" bis ");
      line.add(s.prefix).number(kMaxNumber, 5).add(s.extension).add(" sind vergeben");
      break;
    case Failure::system_error:
      if (const char* german = error_text_fixed(s.failure_errno))
        line.add(german);
      else
        line.add("Systemfehler ").number(static_cast<unsigned long>(s.failure_errno), 1);
      break;
    case Failure::none:
      break;
  }
  line.add(s.remedy).add("\n");
  [[maybe_unused]] auto r = write(fd, line.text, line.len);
}

}  // namespace platform
