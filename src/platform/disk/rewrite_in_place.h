// Rewriting a file where it stands: the way to save over a writable file in a directory
// that takes no new file (no temporary file can be made beside it, so it cannot be
// replaced whole). The file never passes through an empty state: its old bytes are first
// kept as a copy in the emergency copies' folder (drive R:), then the new bytes go over the
// old from offset 0 in one write, are flushed, and only then is the file cut to their
// length and flushed again; the kept copy goes once that is done. A stop at any step
// leaves the old bytes or the new ones. Between the write and the cut a shorter new
// content is followed by the tail of the old one: a melody file then does not load (its
// length fields must match its size), and its old melody is the kept copy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dos::disk {

struct InPlace {
  int fd = -1;
  int held = -1;               // the kept copy of the old bytes (emergency_copy_hold)
  std::vector<uint8_t> bytes;  // the new content, written at the finish
};

// Opens the regular file `path` (or the one a link leads to) for rewriting and keeps its
// old bytes: false (errno set) when it cannot be written or is no regular file (EEXIST:
// a folder, fifo or device is not even opened). The file is not changed yet.
bool open_in_place(const std::string& path, InPlace& file);

// Writes the new content as above and closes the file: false (errno set) when a step
// failed; the kept copy then stays unless the file is still as it was.
bool finish_in_place(InPlace& file);

// Closes the file without writing: it stays as it was, and the kept copy goes.
void drop_in_place(InPlace& file);

// Test hook: called after each step (kept: at the end of open_in_place), so that a test can stop
// the program there.
enum class InPlaceStep { kept, written, flushed, cut };
void set_in_place_step_hook(void (*hook)(InPlaceStep));

}  // namespace dos::disk
