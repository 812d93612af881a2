// Must not compile: one sub-program knows no other.
#include "files/melody_file.h"
