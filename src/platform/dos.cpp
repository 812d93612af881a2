#include "platform/dos.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace dos {
namespace {
using platform::sys;

std::vector<char> format(const char* fmt, va_list ap, int& length) {
  va_list copy;
  va_copy(copy, ap);
  length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (length < 0) length = 0;
  std::vector<char> buf(static_cast<size_t>(length) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  return buf;
}

// Shows the screen, and tells the keyboard whether it can be seen: keys typed at the
// notice that the terminal is too small never act.
void present() {
  if (platform::Display* d = sys().display) {
    d->present(sys().screen);
    sys().keyboard->screen_shown(d->usable());
  }
}

bool screen_fits() { return sys().display == nullptr || sys().display->usable(); }

// Takes what the terminal sent. ESC at the too-small notice ends the program from here.
void take_input() {
  sys().keyboard->take_input();
  if (sys().keyboard->leave_requested()) throw platform::LeaveRequested{};
}

// What every sleep watches besides fds: the keyboard, and the display's wake-up (a
// resize). Returns the index of the display's entry, or -1.
int watch_keyboard_and_display(std::vector<pollfd>& all) {
  if (const int kfd = sys().keyboard->poll_fd(); kfd >= 0) all.push_back({kfd, POLLIN, 0});
  if (sys().display) {
    if (const int wfd = sys().display->wake_fd(); wfd >= 0) {
      all.push_back({wfd, POLLIN, 0});
      return static_cast<int>(all.size()) - 1;
    }
  }
  return -1;
}
}  // namespace

void window(int left, int top, int right, int bottom) {
  sys().screen.window(left, top, right, bottom);
}
void clrscr() { sys().screen.clrscr(); }
void gotoxy(int x, int y) { sys().screen.gotoxy(x, y); }
void textcolor(int colour) { sys().screen.textcolor(colour); }
void textbackground(int colour) { sys().screen.textbackground(colour); }
void cputs(std::string_view utf8) { sys().screen.cputs(utf8); }
void putch(uint8_t code) { sys().screen.putch(code); }
int wherex() { return sys().screen.wherex(); }
int wherey() { return sys().screen.wherey(); }
void cursor_normal() { sys().screen.set_cursor_visible(true); }
void cursor_hidden() { sys().screen.set_cursor_visible(false); }

void cprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = 0;
  const auto buf = format(fmt, ap, n);
  va_end(ap);
  sys().screen.cputs(std::string_view(buf.data(), static_cast<size_t>(n)));
}

void stdout_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = 0;
  const auto buf = format(fmt, ap, n);
  va_end(ap);
  sys().screen.stdout_write(std::string_view(buf.data(), static_cast<size_t>(n)));
}

// While the screen does not fit, no key is waiting: keys typed before wait until it
// fits again, keys typed meanwhile are dropped by the keyboard.
bool kbhit() {
  take_input();
  return screen_fits() && sys().keyboard->key_waiting();
}

uint8_t getch() {
  while (!kbhit()) wait_for_event(platform::kForever);
  return sys().keyboard->read_key();
}

void sound(unsigned hz) { sys().speaker->tone(hz); }
void nosound() { sys().speaker->silence(); }
void expect_sound(unsigned after_ms, unsigned hz) {
  sys().speaker->expect(sys().clock->logical_now_us() + int64_t{after_ms} * 1000, hz);
}
void drop_expected_sound() { sys().speaker->drop_expected(); }

// The keyboard is read during the delay as bytes arrive (so the escape delay is measured
// from their arrival), a resize shows at once, and a sound file is kept up to date.
void delay(unsigned ms) {
  present();
  platform::Clock& clock = *sys().clock;
  platform::Speaker& speaker = *sys().speaker;
  const int64_t end = clock.delay_deadline_us(ms);
  std::vector<pollfd> fds;
  const int display_entry = watch_keyboard_and_display(fds);
  while (clock.now_us() < end) {
    clock.sleep_until(
        std::min({end, sys().keyboard->wake_deadline_us(), speaker.tend_due_us(false)}), fds);
    take_input();
    if (display_entry >= 0 && fds[static_cast<size_t>(display_entry)].revents) present();
    speaker.tend(std::min(clock.now_us(), end), false);
  }
}

int64_t now_us() { return sys().clock->now_us(); }

void wait_for_event(int64_t deadline_us, std::span<const pollfd> fds) {
  present();
  std::vector<pollfd> all(fds.begin(), fds.end());
  watch_keyboard_and_display(all);
  platform::Speaker& speaker = *sys().speaker;
  sys().clock->wait(
      std::min({deadline_us, sys().keyboard->wake_deadline_us(), speaker.tend_due_us(true)}), all);
  take_input();
  speaker.tend(sys().clock->now_us(), true);
}

void refusal_beep() {
  sound(800);
  delay(300);
  nosound();
}

void eight_beep_warning() {
  for (int i = 0; i < 8; ++i) {
    sound(800);
    delay(100);
    nosound();
    delay(100);
  }
}

}  // namespace dos
