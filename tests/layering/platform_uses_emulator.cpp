// Must not compile: the platform layer knows no emulated gong.
#include "emulator/door_gong.h"
