// Small facts read off the host's file system (sysfs, /dev), where a missing file or folder
// is an answer, not an error: nothing here throws.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The file's first line, empty when it cannot be read.
std::string first_line(const std::filesystem::path& file);

// The names in a folder, sorted; those read so far where reading it fails.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace platform
