// Must compile: the converter may use its own formats, the editor's melody file, the model
// and the platform.
#include "files/melody_file.h"
#include "lid/formats.h"
#include "model/store.h"
#include "platform/dos.h"
