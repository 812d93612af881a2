#pragma once

namespace files {

// The save dialog of F3: name entry, confirmation, overwrite question, create and write,
// into the current directory of the current drive. Sets rest to the saved file's name;
// on every way back without a save rest has again the value it had at F3. The melody is
// written to a new file beside the target and renamed over it only once it is complete
// on the disk, so a failed write leaves an existing file as it was (and shows screen D).
void abspeichern();

}  // namespace files
