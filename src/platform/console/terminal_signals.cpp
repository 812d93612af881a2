/*
 * Puts the terminal back and runs the registered hooks when a signal ends the program, and turns a
 * window resize into a flag plus a byte on a pipe that a waiting loop can watch. The handlers take
 * no arguments beyond the signal, so they work on file-level state that must be filled beforehand:
 * the modes are saved before raw mode, and the reset bytes are stored on installing.
 */
#include "platform/console/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

// Every signal whose default action ends the program, apart from SIGKILL and SIGSTOP,
// which cannot be caught, and SIGXFSZ, which is ignored (file_writes_report_errors).
// The real-time signals end it too; they are added in for_each_ending_signal.
constexpr std::array kEndingSignals{SIGINT,  SIGTERM, SIGHUP,   SIGQUIT,   SIGSEGV, SIGBUS,
                                    SIGFPE,  SIGILL,  SIGABRT,  SIGTRAP,   SIGSYS,  SIGXCPU,
                                    SIGALRM, SIGUSR1, SIGUSR2,  SIGVTALRM, SIGPROF, SIGPIPE,
                                    SIGIO,   SIGPWR,  SIGSTKFLT};

template <typename F>
void for_each_ending_signal(F f) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}
int g_tty = -1;
termios g_saved{};
bool g_have_saved = false;
char g_reset[256] = {};
size_t g_reset_len = 0;

std::array<void (*)(), 8> g_hooks{};
std::atomic<int> g_hook_count{0};

int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;

// Uses just tcsetattr and write, which a signal handler may call. TCSAFLUSH also drops unread
// input, so keys meant for the program do not reach the shell.
void restore_terminal() {
  if (g_tty >= 0) {
    if (g_have_saved) tcsetattr(g_tty, TCSAFLUSH, &g_saved);
    if (g_reset_len > 0) {
      [[maybe_unused]] auto r = write(g_tty, g_reset, g_reset_len);
    }
  }
}

void on_ending_signal(int sig) {
  restore_terminal();
  run_last_moment_hooks();
  signal(sig, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one stays pending and ends the
  // program with the default action once the handler returns.
  raise(sig);
}

void on_winch(int) {
  g_resized = 1;
  if (g_wake[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] auto r = write(g_wake[1], &c, 1);
  }
}

}  // namespace

void terminal_modes_save(int tty_fd) { g_have_saved = tcgetattr(tty_fd, &g_saved) == 0; }

void terminal_signals_install(int tty_fd, const std::string& reset_sequence) {
  g_tty = tty_fd;
  g_reset_len = std::min(reset_sequence.size(), sizeof g_reset);
  std::memcpy(g_reset, reset_sequence.data(), g_reset_len);
  // Non-blocking at both ends: a full pipe cannot stall on_winch, and the draining loop stops when
  // the pipe is empty.
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;

  struct sigaction sa {};
  sa.sa_handler = on_ending_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for_each_ending_signal([&](int sig) {
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    sigaction(sig, &sa, nullptr);
  });
  struct sigaction sw {};
  sw.sa_handler = on_winch;
  sigemptyset(&sw.sa_mask);
  sw.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sw, nullptr);
}

void terminal_signals_remove() {
  for_each_ending_signal([](int sig) { signal(sig, SIG_DFL); });
  signal(SIGWINCH, SIG_DFL);
  g_tty = -1;
}

void file_writes_report_errors() { signal(SIGXFSZ, SIG_IGN); }

void add_last_moment_hook(void (*hook)()) {
  const int i = g_hook_count.load();
  if (i < static_cast<int>(g_hooks.size())) {
    // The slot is filled before the count grows, so a signal in between never calls an empty slot.
    // A ninth hook is dropped.
    g_hooks[i] = hook;
    g_hook_count.store(i + 1);
  }
}

void run_last_moment_hooks() {
  const int count = g_hook_count.exchange(0);  // each hook runs once
  for (int i = 0; i < count; ++i) g_hooks[i]();
}

int resize_wake_fd() { return g_wake[0]; }

bool resize_pending_take() {
  char buf[64];
  // Draining comes before the flag is tested: a resize arriving in between leaves its byte in the
  // pipe and wakes the loop again.
  while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
  }
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace platform
