// Must not compile: the converter has no serial transfer to the gong.
#include "gong/gong_xfer.h"
