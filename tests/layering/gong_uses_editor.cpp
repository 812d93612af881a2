// Must not compile: the transfer screen is started by the editor and knows nothing of it.
#include "editor/eingabe.h"
