#pragma once

#include "model/fixed_string.h"

namespace files {

// Full path of the file chosen for loading, as the browser handed it back.
extern model::FixedString<1000> ergebnis;

// The load command of F4: the browser, then the chosen melody file into the store.
void laden();

}  // namespace files
