// Must not compile: the model is plain data and uses no services.
#include "platform/dos.h"
