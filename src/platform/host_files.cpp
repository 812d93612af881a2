#include "platform/host_files.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// With C's files, not streams: streams bring the locales along, a fifth of the page's program.
std::string first_line(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (in == nullptr) return {};
  std::string line;
  for (int c; (c = std::getc(in)) != EOF && c != '\n';) line += static_cast<char>(c);
  std::fclose(in);
  return line;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
