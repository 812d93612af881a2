// Must not compile: the editor screen's drawing knows nothing of the key handler above it.
#include "editor/eingabe.h"
