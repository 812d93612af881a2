// Leaving the terminal usable on every way out: a signal handler that restores the
// terminal first, runs the registered last-moment hooks, then lets the signal take its
// course. Hooks must be async-signal-safe.
#pragma once
#include <string>

namespace platform {

// Remembers the terminal's modes as the shell left them; called before the terminal is
// put into raw mode, so that a signal can give the shell its own modes back. Only the
// first call of a process counts: later ones would see modes the program set itself.
void terminal_modes_save(int tty_fd);

// A key never ends the program: for the lifetime of this object the terminal turns no key
// into a signal (Ctrl+C, Ctrl+\, Ctrl+Z: ISIG off), also in the moments the display
// library is not in raw mode (before it starts, while the last screen and the notes are
// written). At the end the shell's own modes come back, with those keys ignored from then
// on, so that one typed in the program's last microseconds cannot end it either.
class KeysSendNoSignals {
 public:
  explicit KeysSendNoSignals(int tty_fd);
  ~KeysSendNoSignals();
  KeysSendNoSignals(const KeysSendNoSignals&) = delete;
  KeysSendNoSignals& operator=(const KeysSendNoSignals&) = delete;

 private:
  int tty_fd_;
  bool changed_ = false;
};
// Remembers the terminal's own reset sequence and installs the handlers.
void terminal_signals_install(int tty_fd, const std::string& reset_sequence);
void terminal_signals_remove();

// A write beyond the file-size limit (ulimit -f) fails like a write to a full disk,
// instead of ending the program.
void file_writes_report_errors();

// The terminal's own sequence that leaves attributes, the cursor and the alternate screen
// as the shell expects them (from terminfo).
std::string terminal_reset_sequence();

// The progressive keyboard protocol's mode that the program pushed on the terminal on fd
// (CSI > 1 u) is popped (CSI < u) on every way out: by a signal before the rest of the
// reset, otherwise by the display before it leaves the alternate screen, which keeps a
// stack of its own. The pop is async-signal-safe and happens once.
void key_protocol_pushed(int fd);
void key_protocol_pop();

// Up to a few functions that must run however the program ends (finishing a sound file).
void add_last_moment_hook(void (*hook)());
void run_last_moment_hooks();

// The descriptor that becomes readable after SIGWINCH, and a check that clears the flag.
int resize_wake_fd();
bool resize_pending_take();

}  // namespace platform
