#include "platform/console/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "platform/disk/emergency_copy.h"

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

std::atomic<int> g_keys_pushed_fd{-1};

int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;

void restore_terminal() {
  key_protocol_pop();
  if (g_tty >= 0) {
    if (g_have_saved) tcsetattr(g_tty, TCSAFLUSH, &g_saved);
    if (g_reset_len > 0) {
      [[maybe_unused]] auto r = write(g_tty, g_reset, g_reset_len);
    }
  }
}

// The terminal closed (or its link dropped) or a request to end: the work not yet saved
// is kept, before anything else can fail; where it went is said once the terminal is back.
bool keeps_unsaved_work(int sig) { return sig == SIGHUP || sig == SIGTERM; }

// The program ends by `sig` as if it had never been caught: the default action back, the
// signal raised (it is blocked while the handler runs) and then let through alone, so no
// other pending signal runs a handler again.
[[noreturn]] void end_by(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + sig);  // not reached: a signal that cannot be let through still ends it
}

// A closing window sends more than one signal (a hang-up from the kernel and one the shell
// forwards, or a TERM after it): every ending signal is blocked while this runs, so the
// first one does the work once and the others wait until the program has ended.
// A signal is blocked only on the thread that handles it: another ending signal may be
// handled on another thread meanwhile, which then waits for the first to end the program.
std::atomic<bool> g_ending{false};

void on_ending_signal(int sig) {
  if (g_ending.exchange(true)) {
    for (;;) pause();
  }
  if (keeps_unsaved_work(sig)) emergency_copy_write();
  restore_terminal();
  run_last_moment_hooks();
  if (keeps_unsaved_work(sig)) emergency_copy_report(STDERR_FILENO);
  end_by(sig);
}

// The pipe first, then the flag: the pipe holds a byte only once the flag is set or about
// to be (resize_pending_take drains it only then).
void on_winch(int) {
  if (g_wake[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] auto r = write(g_wake[1], &c, 1);
  }
  g_resized = 1;
}

}  // namespace

void terminal_modes_save(int tty_fd) {
  if (!g_have_saved) g_have_saved = tcgetattr(tty_fd, &g_saved) == 0;
}

KeysSendNoSignals::KeysSendNoSignals(int tty_fd) : tty_fd_(tty_fd) {
  terminal_modes_save(tty_fd);
  termios quiet{};
  if (tcgetattr(tty_fd, &quiet) != 0) return;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  changed_ = tcsetattr(tty_fd, TCSANOW, &quiet) == 0;
}

KeysSendNoSignals::~KeysSendNoSignals() {
  if (!changed_) return;
  for (const int sig : {SIGINT, SIGQUIT, SIGTSTP}) signal(sig, SIG_IGN);
  termios shell{};
  if (tcgetattr(tty_fd_, &shell) != 0) return;
  shell.c_lflag |= g_saved.c_lflag & ISIG;
  tcsetattr(tty_fd_, TCSADRAIN, &shell);
}

void terminal_signals_install(int tty_fd, const std::string& reset_sequence) {
  g_tty = tty_fd;
  g_reset_len = std::min(reset_sequence.size(), sizeof g_reset);
  std::memcpy(g_reset, reset_sequence.data(), g_reset_len);
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;

  struct sigaction sa {};
  sa.sa_handler = on_ending_signal;
  sigemptyset(&sa.sa_mask);
  for_each_ending_signal([&](int sig) { sigaddset(&sa.sa_mask, sig); });
  sa.sa_flags = 0;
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

void key_protocol_pushed(int fd) { g_keys_pushed_fd.store(fd); }

void key_protocol_pop() {
  const int fd = g_keys_pushed_fd.exchange(-1);
  if (fd < 0) return;
  static constexpr char kPop[] = "\033[<u";
  [[maybe_unused]] auto r = write(fd, kPop, sizeof kPop - 1);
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

// A call without a resize makes no system call: it comes with every refresh of the screen.
bool resize_pending_take() {
  if (!g_resized) return false;
  g_resized = 0;
  char buf[64];
  while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
  }
  return true;
}

}  // namespace platform
