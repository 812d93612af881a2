// Must not compile: the save dialog and load command know nothing of the editor.
#include "editor/eingabe.h"
