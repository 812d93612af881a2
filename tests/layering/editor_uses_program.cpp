// Must not compile: the editor knows nothing of the main loop that calls it.
#include "program/program.h"
