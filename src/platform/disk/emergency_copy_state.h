// What the emergency copy's two halves share: the set-up and tidying of the folder at the
// start (emergency_copy_folder.cpp) and the writing and reporting of copies, which a
// signal handler may do (emergency_copy.cpp). Fixed buffers only: a handler allocates
// nothing.
#pragma once
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::emergency {

inline constexpr size_t kMaxBytes = 8192;
inline constexpr size_t kMaxPath = 4096;
inline constexpr unsigned kMaxNumber = 99999;

// Why the latest copy could not be written.
enum class Failure { none, no_folder, system_error, all_names_taken };

struct State {
  char folder[kMaxPath] = {};
  char shown_folder[kMaxPath] = {};  // the folder as the lines name it: ~ for $HOME
  char prefix[16] = {};
  char extension[16] = {};
  char kept[256] = {};
  char failed[256] = {};
  char remedy[512] = {};
  char no_home[256] = {};

  // The copy with the highest number and its bytes (when they fit): the next copy is
  // numbered after it, and bytes the same as its are not written again.
  unsigned latest = 0;
  uint8_t latest_bytes[kMaxBytes] = {};
  size_t latest_size = 0;
  bool latest_known = false;

  // The copies written (or stood for) in this run, and how many of them were reported.
  unsigned made[64] = {};
  int made_count = 0;
  int reported = 0;

  Failure failure = Failure::none;
  int failure_errno = 0;
  bool failure_reported = false;
};

State& state();

// Bounded string building without the C library's formatting (not async-signal-safe).
struct Path {
  char text[kMaxPath];
  size_t len = 0;
  bool ok = true;
  Path& add(const char* s);
  Path& number(unsigned long v, int digits);
};

// <folder>/<PREFIX>nnnnn<EXT>
Path copy_path(unsigned number);
// The hidden names of a copy being written and of one written whole, for a process.
Path temporary_path(long pid, bool whole);

// Runs `write` with every signal blocked and after any other thread's copy: the one way
// the copies' hidden names are used.
void lock_writers(sigset_t& before);
void unlock_writers(const sigset_t& before);

// The folder made where it is missing, with its missing ancestors, for the user alone:
// false (errno set) when it cannot be, or is no directory.
bool make_folder();

// The bytes in a hidden file, fsync'd, then marked whole by its name (`whole` names it):
// false with the failure set.
bool write_whole(const uint8_t* bytes, size_t size, Path& whole);

// The whole temporary file under the next free number after the latest (then any free one
// below it): the number, or 0 with the failure set.
unsigned place_copy(const char* whole_tmp);
// The copy of `number` with these bytes is now the latest.
void remember_latest(unsigned number, const uint8_t* bytes, size_t size);

}  // namespace platform::emergency
