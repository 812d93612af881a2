/*
 * Finds the song folder by asking Linux for the running executable's path and probing two places
 * relative to it, unless the environment variable is set.
 */
#include "platform/disk/song_library.h"

#include <cstdlib>
#include <filesystem>

namespace dos {
namespace fs = std::filesystem;

std::string song_library_beside(const std::string& program_path) {
  const fs::path program_dir = fs::path(program_path).parent_path();
  std::error_code ec;
  // The share folder wins when both exist. A link to a directory counts too, and canonical then
  // returns its target.
  for (const fs::path& dir :
       {program_dir.parent_path() / "share" / "tuergong" / "LIEDER", program_dir / "LIEDER"})
    if (fs::is_directory(dir, ec)) return fs::canonical(dir, ec).string();
  return {};
}

std::string installed_song_library() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : song_library_beside(program.string());
}

std::string library_drive_from_environment() {
  if (std::getenv("TUERGONG_DRIVE_L")) return {};
  return installed_song_library();
}

}  // namespace dos
