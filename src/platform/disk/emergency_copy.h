// A copy of unsaved work that a signal ending the program can still write. The program
// publishes the bytes ahead, whenever they change; the signal handler then makes only
// system calls (mkdir, open, write, fsync, link, unlink), which are async-signal-safe.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Where copies go and how they are named: <folder>/<PREFIX>nnnnn<EXT>, numbered from
// 00001. The folder is $XDG_STATE_HOME/<app> ($XDG_STATE_HOME must be absolute), else
// $HOME/.local/state/<app>; read from the environment here, never in a handler. It is
// made only when a copy is written.
// report: the text that emergency_copy_report puts before the copy's path.
void emergency_copy_setup(const std::string& app, const std::string& prefix,
                          const std::string& extension, const std::string& report);
std::string emergency_copy_folder();  // empty when neither variable gives one

// The bytes a copy would hold; an empty span: nothing to save.
void emergency_copy_publish(std::span<const uint8_t> bytes);

// Writes the published bytes as a new file: under a temporary name first, fsync'd, then
// linked to the first free number (an existing file is never replaced), so the copy is
// either whole or absent. Once written, nothing is published any more. Returns the file's
// path, or nullptr when nothing was published or the write failed. Async-signal-safe.
const char* emergency_copy_write();

// Writes the report text and the copy's path as one line to fd, when a copy was written.
// Async-signal-safe.
void emergency_copy_report(int fd);

}  // namespace platform
