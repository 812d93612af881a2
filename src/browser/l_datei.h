// The file browser of the load command: a full-screen chooser of drive, directory and
// melody file.
#pragma once
#include <string>

namespace browser {

// Lets the user pick a ".lid" file. Returns its full path (for example C:\LIEDER\abc.lid)
// with the file's name left in model::rest, or the empty string when the user cancelled,
// with rest as it was on entry. The current drive and directory stay where the user went.
std::string l_datei();

}  // namespace browser
