// Must not compile: the browser picks a file and knows nothing of what is done with it.
#include "files/melody_file.h"
