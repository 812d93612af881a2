// Must not compile: the emulated gong knows only the wire.
#include "platform/clock/clock.h"
