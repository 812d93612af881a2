// Files the user drops into the page ("Hochladen"): each goes into the program's current
// directory as a melody file (.lid), through the same drive services as a save, so the
// 8.3 names, write protection and the drive's storage hold for it too. The text form,
// RTTTL and MIDI are converted as tuergong-lid converts them. The page holds an upload
// until the program takes it at its next wake-up.
#pragma once

namespace app {

// Takes the uploads the page holds, if any, and tells the page how each went.
void take_uploads();

}  // namespace app
