#pragma once

namespace files {

// The load command of F4: the browser, then the chosen melody file into the store.
void laden();

}  // namespace files
