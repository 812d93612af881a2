// The browser drive: C: is a folder of the page's own storage (IndexedDB), read into
// memory when the page opens. A change is in that storage only once it has been written
// back; the file writes that complete a file wait for it.
#pragma once

namespace dos::disk {

// Writes the drive's files back to the browser's storage and returns when it is done.
void persist_browser_drive();

}  // namespace dos::disk
