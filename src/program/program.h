// The whole life of the program: title screen, main loop, exit screen.
#pragma once

namespace program {

void title_screen();      // banner, hints and example
bool title_wait_start();  // true on the space bar, false on ESC
void exit_screen();
int tuergong_main();  // returns the exit status

}  // namespace program
