// Must not compile: the platform layer knows nothing of the program's screens.
#include "screens/editor_screen.h"
