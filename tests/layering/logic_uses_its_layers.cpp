// Must compile: the program's logic may use the model and the platform.
#include "model/store.h"
#include "platform/dos.h"
#include "screens/editor_screen.h"
