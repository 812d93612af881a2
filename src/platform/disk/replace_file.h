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
};

// Opens the new file beside `target_path`. `existing` is the target's status when there
// is a file of that name: its permission bits (and owner, where allowed) carry over, and
// a symbolic link stays a link (the file it points to is replaced). Without one, the new
// file gets the bits the umask leaves of 0666. Nothing when the new file cannot be made.
std::optional<Replacement> open_replacement(std::string target_path, const struct stat* existing);

enum class Overwrite { allowed, never };

// Flushes the new file to the disk, gives it its bits and renames it over the target;
// with Overwrite::never it takes the target's name only while no file has it (EEXIST
// otherwise). On false the new file is gone, the target untouched; errno says why.
bool commit_replacement(Replacement& r, Overwrite overwrite = Overwrite::allowed);

// Drops the new file; the target stays as it was.
void drop_replacement(Replacement& r);

// The whole file in one go: false (errno set) when it could not be written; an existing
// file is replaced only when `overwrite` allows it.
bool write_file_replacing(const std::string& path, std::span<const uint8_t> bytes,
                          Overwrite overwrite);

// The same for a file made in pieces: `produce` hands each piece to the writer it is given
// (which returns false, errno set, when the piece could not be written) and returns false
// when it stopped; errno is then the writer's, or EIO when the producer gave up by itself.
using PieceWriter = std::function<bool(std::span<const uint8_t>)>;
bool write_file_replacing(const std::string& path,
                          const std::function<bool(const PieceWriter&)>& produce,
                          Overwrite overwrite);

}  // namespace dos::disk
