// Must not compile: playback is started by the editor and knows nothing of it.
#include "editor/eingabe.h"
