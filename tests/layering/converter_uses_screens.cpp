// Must not compile: the converter draws no editor screen.
#include "screens/editor_screen.h"
