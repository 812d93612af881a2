#pragma once

namespace files {

// The save dialog of F3: name entry, confirmation, overwrite question, create and write.
void abspeichern();

}  // namespace files
