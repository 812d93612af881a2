// Replacing a host file without ever leaving it half-written: the new content goes to a
// hidden file beside the target, which is flushed to the disk and renamed over the target
// only when it is complete. The save dialog (through dos::create_replacement) and the
// command-line tools share it.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace dos::disk {

struct Replacement {
  int fd = -1;              // the new file while it is written
  std::string temp_path;    // its name
  std::string target_path;  // the file it replaces on commit
  mode_t mode = 0;          // permission bits the target gets
  bool keep_owner = false;  // the replaced file's owner and group, where the host allows
  uid_t uid = 0;
  gid_t gid = 0;
  int pending_slot = -1;  // where remove_pending_replacements finds the new file
};

// Opens the new file beside `target_path`. `existing` is the target's status when there
// is a file of that name: its permission bits (and owner, where allowed) carry over, and
// a symbolic link stays a link (the file it points to is replaced). Without one, the new
// file gets the bits the umask leaves of 0666. Nothing when the new file cannot be made.
std::optional<Replacement> open_replacement(std::string target_path, const struct stat* existing);

enum class Overwrite { allowed, never };

// What stands at the name a writer is to write. Only a regular file, or a link (a chain
// of links) to one, is ever replaced; where a link leads, each writer has a rule of its
// own: the editor stays inside its drive, the converter follows only its user's own
// links to its user's own files.
struct Target {
  enum class Kind {
    absent,         // no entry of the name: a new file
    file,           // a regular file, or a link to one
    not_a_file,     // a directory, device, FIFO or socket (or a link to one)
    dangling_link,  // a link to nothing
  };
  Kind kind = Kind::absent;
  bool is_link = false;
  std::string file;        // where the replaced file really is, links followed
  struct stat st {};       // its status (kind file or not_a_file)
  struct stat link_st {};  // the link's own status, when is_link
  // Whether a link further along the chain (one this link leads to, and so on) belongs to
  // another owner than the first.
  bool chain_changes_owner = false;
};

// Looks at `path` without touching it: nothing (errno set) when the name cannot be
// looked at — a loop of links, a name too long, a folder that may not be searched.
std::optional<Target> look_at(const std::string& path);

// The converter's rule for a link: followed only when the running user owns the link,
// every link of the chain behind it and the file it leads to (so a link planted by
// another user, one that leads through another user's link, or one that leads to another
// user's file, is never written through, by root neither).
bool own_link(const Target& t);

// Whether `file` (absolute, links resolved) lies in the folder `root` or below it.
bool lies_below(const std::string& file, const std::string& root);

// Why write_file_replacing wrote nothing, beyond errno.
enum class Refused { no, exists, not_a_file, foreign_link };

// Flushes the new file to the disk, gives it its bits and renames it over the target;
// with Overwrite::never it takes the target's name only while no file has it (EEXIST
// otherwise). On false the new file is gone, the target untouched; errno says why.
bool commit_replacement(Replacement& r, Overwrite overwrite = Overwrite::allowed);

// Drops the new file; the target stays as it was.
void drop_replacement(Replacement& r);

// Removes every new file not yet committed or dropped: for a signal that ends the program
// (async-signal-safe), so that no hidden file is left beside the target.
void remove_pending_replacements();

// The whole file in one go: false (errno set, and `refused` says why where it is not the
// file system's fault) when it could not be written; an existing file is replaced only
// when `overwrite` allows it and it is a file, behind links only of own_link().
bool write_file_replacing(const std::string& path, std::span<const uint8_t> bytes,
                          Overwrite overwrite, Refused* refused = nullptr);

// The same for a file made in pieces: `produce` hands each piece to the writer it is given
// (which returns false, errno set, when the piece could not be written) and returns false
// when it stopped; errno is then the writer's, or EIO when the producer gave up by itself.
using PieceWriter = std::function<bool(std::span<const uint8_t>)>;
bool write_file_replacing(const std::string& path,
                          const std::function<bool(const PieceWriter&)>& produce,
                          Overwrite overwrite, Refused* refused = nullptr);

}  // namespace dos::disk
