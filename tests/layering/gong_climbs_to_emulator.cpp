// Must be refused: the same climb from src/gong reaches the emulated gong, which the
// program's logic never links.
#include "../../emulator/door_gong.h"
