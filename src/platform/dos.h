// The DOS-style services that the program's screens and commands call: text console,
// keyboard, speaker and timing. Thin wrappers over the installed platform services.
#pragma once
#include <poll.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/clock/clock.h"
#include "platform/console/colours.h"

namespace dos {
using namespace platform::colours;  // the colour names of textcolor and textbackground

// Text console (1-based windows and positions; colours of platform/console/colours.h).
void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);
void textcolor(int colour);
void textbackground(int colour);
void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void cputs(std::string_view utf8);
void putch(uint8_t cp437_code);
int wherex();
int wherey();
void cursor_normal();
void cursor_hidden();
// Formatted output to the standard output stream instead of the window.
void stdout_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Keyboard: one key code per read; an extended key reads as 0, then its scan code.
bool kbhit();
uint8_t getch();

// Speaker and timing.
void sound(unsigned hz);
void nosound();
// The change of sound (hz, 0 for silence) that the program will ask for after_ms after the
// present moment of its chain of delays, unless it stops before: a sound device that
// holds a second or more ahead is given it ahead. drop_expected_sound(): it stopped.
void expect_sound(unsigned after_ms, unsigned hz);
void drop_expected_sound();
// True where the change announced for after_ms from now stands and plays without sound()
// or nosound() at its moment.
bool sound_plays_as_announced(unsigned after_ms, unsigned hz);
void delay(unsigned ms);
int64_t now_us();

// Shows the screen, then waits until a key may be waiting, one of fds is ready, or the
// deadline has passed: the blocking heart of every loop that watches several things.
void wait_for_event(int64_t deadline_us, std::span<const pollfd> fds = {});

// The two warnings of the program: one 800 Hz tone of 300 ms, and eight short ones.
void refusal_beep();
void eight_beep_warning();

}  // namespace dos
