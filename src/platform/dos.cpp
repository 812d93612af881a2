#include "platform/dos.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace dos {
namespace {
using platform::sys;

// Formatted text; a short one (a counter of the editor screen) needs no allocation.
class Formatted {
 public:
  Formatted(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(short_.data(), short_.size(), fmt, copy);
    va_end(copy);
    length_ = n < 0 ? 0 : static_cast<size_t>(n);
    if (length_ >= short_.size()) {
      long_.resize(length_ + 1);
      std::vsnprintf(long_.data(), long_.size(), fmt, ap);
    }
  }
  std::string_view text() const {
    return {length_ < short_.size() ? short_.data() : long_.data(), length_};
  }

 private:
  std::array<char, 64> short_{};
  std::vector<char> long_;
  size_t length_ = 0;
};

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
// resize), with the index of the display's entry (-1: none). Held in place: a delay
// comes with every line of a melody played.
struct Watched {
  std::array<pollfd, 2> fds{};
  size_t count = 0;
  int display_entry = -1;
  std::span<pollfd> all() { return {fds.data(), count}; }
};
Watched keyboard_and_display() {
  Watched w;
  if (const int kfd = sys().keyboard->poll_fd(); kfd >= 0) w.fds[w.count++] = {kfd, POLLIN, 0};
  if (sys().display) {
    if (const int wfd = sys().display->wake_fd(); wfd >= 0) {
      w.display_entry = static_cast<int>(w.count);
      w.fds[w.count++] = {wfd, POLLIN, 0};
    }
  }
  return w;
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
  const Formatted text(fmt, ap);
  va_end(ap);
  sys().screen.cputs(text.text());
}

void stdout_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const Formatted text(fmt, ap);
  va_end(ap);
  sys().screen.stdout_write(text.text());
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
bool sound_plays_as_announced(unsigned after_ms, unsigned hz) {
  return sys().speaker->plays_as_announced(sys().clock->logical_now_us() + int64_t{after_ms} * 1000,
                                           hz);
}

// The keyboard is read during the delay as bytes arrive (so the escape delay is measured
// from their arrival), a resize shows at once, and a sound file is kept up to date.
void delay(unsigned ms) {
  present();
  platform::Clock& clock = *sys().clock;
  platform::Speaker& speaker = *sys().speaker;
  const int64_t end = clock.delay_deadline_us(ms);
  Watched watched = keyboard_and_display();
  while (clock.now_us() < end) {
    clock.sleep_until(
        std::min({end, sys().keyboard->wake_deadline_us(), speaker.tend_due_us(false)}),
        watched.all());
    take_input();
    if (watched.display_entry >= 0 &&
        watched.fds[static_cast<size_t>(watched.display_entry)].revents)
      present();
    speaker.tend(std::min(clock.now_us(), end), false);
  }
}

int64_t now_us() { return sys().clock->now_us(); }

void wait_for_event(int64_t deadline_us, std::span<const pollfd> fds) {
  present();
  std::vector<pollfd> all(fds.begin(), fds.end());
  Watched watched = keyboard_and_display();
  all.insert(all.end(), watched.all().begin(), watched.all().end());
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
