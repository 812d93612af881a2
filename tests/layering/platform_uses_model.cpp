// Must not compile: the platform layer knows nothing of melodies.
#include "model/store.h"
