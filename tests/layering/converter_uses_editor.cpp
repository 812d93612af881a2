// Must not compile: the converter reads and writes melody files; the editor is the program's.
#include "editor/eingabe.h"
