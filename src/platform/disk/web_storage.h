// The browser drives: C: (and the rescue drive) are folders of the page's own storage
// (IndexedDB), one record per file, read into memory when the page opens. A file the
// program completes is stored before it takes its name in memory, so the memory never
// shows a file the storage refused.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace dos::disk {

// Stores the complete file `temp_path` as `target_path` in the page's storage and returns
// when that is done: true when stored (or the target is on no stored drive), false with
// errno EIO when the storage refused it, failed or did not answer in time (the page says
// why); the storage then holds what it held before.
bool store_browser_file(const std::string& temp_path, const std::string& target_path);

// Hands the page the image of the melody not yet saved (empty: none), which it keeps for
// as long as the tab may close.
void offer_unsaved_melody(std::span<const uint8_t> bytes);

// Has the page put that image on the rescue drive now, as the next RETnnnnn.LID (the
// program's own ways out that lose the melody: ESC, F4 or the gong's read-back over it).
void keep_unsaved_melody_in_page();

}  // namespace dos::disk
