// Rewriting a file where it stands: the way to save over a writable file in a directory
// that takes no new file (no temporary file can be made beside it, so it cannot be
// replaced whole). Unlike a replacement, the old content is gone from the moment the file
// is emptied: a write that fails (a full disk, an I/O error, the machine going down)
// leaves it short or empty. So it is only the fallback where a replacement is impossible.
#pragma once
#include <string>

namespace dos::disk {

// Opens the regular file `path` (or the one a link leads to) for writing and empties it:
// the descriptor, or -1 with errno set when it cannot be written or is no regular file
// (EEXIST: a folder, fifo or device is neither opened nor emptied).
int open_in_place(const std::string& path);

// Flushes the rewritten file to the disk and closes it: false (errno set) when either failed.
bool finish_in_place(int fd);

}  // namespace dos::disk
