// Must compile: a sub-program may use the model, the platform, the editor screen's drawing
// and what a screen tells the main loop.
#include "model/store.h"
#include "platform/dos.h"
#include "screens/editor_screen.h"
#include "screens/result.h"
