// Must be refused: a relative include that climbs out of its folder reaches the editor
// screen past the platform's include root (as "../screens/editor_screen.h" would from
// src/platform).
#include "../../src/screens/editor_screen.h"
