// Copies of unsaved work, kept where the program can write them even while a signal ends
// it. The program publishes the bytes ahead, whenever they change; a copy is then written
// from a signal handler with system calls alone (mkdir, open, write, fsync, rename, link,
// unlink), which are async-signal-safe, or on the program's own ways out that would lose
// the work.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// How many copies the folder keeps: the latest, by number; older ones go at the start and
// after each copy the program makes outside a signal handler.
inline constexpr int kEmergencyCopiesKept = 100;

// The lines that say what became of a copy.
struct EmergencyCopyTexts {
  std::string kept;     // before the copy's path: "prog: unsaved work in "
  std::string failed;   // before the folder and the reason no copy was kept
  std::string remedy;   // after the reason: how to keep the work next time
  std::string no_home;  // the reason when no variable names a folder
};

// Where copies go and how they are named: <folder>/<PREFIX>nnnnn<EXT>, numbered on from the
// highest number there, from 00001 up to 99999. The folder is $XDG_STATE_HOME/<app>
// ($XDG_STATE_HOME must be absolute), else $HOME/.local/state/<app>; read from the
// environment here, never in a handler. It is made only when a copy is written.
// Where the folder exists, it is tidied: a hidden copy that a process killed outright left
// behind is taken up (given the next number when it was written whole, removed when not),
// and only the latest kEmergencyCopiesKept copies stay.
void emergency_copy_setup(const std::string& app, const std::string& prefix,
                          const std::string& extension, const EmergencyCopyTexts& texts);
std::string emergency_copy_folder();  // empty when neither variable gives one

// The bytes a copy would hold; an empty span: nothing to save.
void emergency_copy_publish(std::span<const uint8_t> bytes);

// Writes the published bytes as a new file: under a hidden temporary name first, fsync'd,
// renamed to a hidden name that marks it whole, then linked to the next free number (an
// existing file is never replaced), so the copy is whole or absent. Bytes the same as the
// latest copy's are not written again: that copy stands for them. Once written, nothing is
// published any more. All signals wait while it runs, so it happens once however many
// arrive. Returns the copy's path, or nullptr when nothing was published or the write
// failed (the reason is kept for emergency_copy_report). Async-signal-safe.
const char* emergency_copy_write();

// The same on the program's own way out (not in a signal handler): then the folder keeps
// only the latest copies.
const char* emergency_copy_keep();

// One line per copy written (or stood for) since the last report: the text and its path;
// and one line with the reason when a copy could not be written. To fd. Async-signal-safe.
void emergency_copy_report(int fd);

// Old bytes about to be overwritten (a file rewritten in place), kept as a copy of their own
// first: no line names it, and it is released once the new bytes are safe. Its number, 0
// when the latest copy holds these bytes already, -1 when it cannot be written. Not in a
// signal handler.
int emergency_copy_hold(std::span<const uint8_t> bytes);
void emergency_copy_release(int number);  // a held copy (number > 0) no longer needed

// How many copies the folder holds now (not in a signal handler).
int emergency_copies_held();

}  // namespace platform
