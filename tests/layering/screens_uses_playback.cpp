// Must not compile: the editor screen's drawing knows no sub-program.
#include "playback/anho.h"
