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

void present() {
  if (sys().display) sys().display->present(sys().screen);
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

bool kbhit() { return sys().keyboard->key_waiting(); }

uint8_t getch() {
  present();
  return sys().keyboard->read_key();
}

void sound(unsigned hz) { sys().speaker->tone(hz); }
void nosound() { sys().speaker->silence(); }

void delay(unsigned ms) {
  present();
  sys().clock->delay_ms(ms);
}

int64_t now_us() { return sys().clock->now_us(); }

void wait_for_event(int64_t deadline_us, std::span<const pollfd> fds) {
  present();
  std::vector<pollfd> all(fds.begin(), fds.end());
  if (const int kfd = sys().keyboard->poll_fd(); kfd >= 0) all.push_back({kfd, POLLIN, 0});
  if (sys().display) {
    if (const int wfd = sys().display->wake_fd(); wfd >= 0) all.push_back({wfd, POLLIN, 0});
  }
  sys().clock->wait(std::min(deadline_us, sys().keyboard->wake_deadline_us()), all);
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
