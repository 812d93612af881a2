// The string services of DOS programs: path split, case conversion, case-blind
// comparison. ASCII letters only, as DOS treats its 8.3 names.
#include <string_view>

#include "platform/disk/disk.h"

namespace dos {
namespace {

char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

void fnsplit(const char* path, std::string& drive, std::string& dir, std::string& name,
             std::string& ext) {
  // A null path counts as empty and leaves all four results empty. p only views the caller's text,
  // so path must not point into one of the output strings, which change while it is still read.
  std::string_view p(path ? path : "");
  drive.clear();
  if (p.size() >= 2 && p[1] == ':') {
    drive = std::string(p.substr(0, 2));
    p.remove_prefix(2);
  }
  // Either slash ends the directory, which keeps it: "C:\A\B.TXT" gives "C:", "\A\", "B" and
  // ".TXT".
  const size_t sep = p.find_last_of("\\/");
  const size_t file_start = sep == std::string_view::npos ? 0 : sep + 1;
  dir = std::string(p.substr(0, file_start));
  const std::string_view file = p.substr(file_start);
  // Only the last dot counts, so "A.B.C" splits into "A.B" and ".C".
  const size_t dot = (file == "." || file == "..") ? std::string_view::npos : file.rfind('.');
  name = std::string(file.substr(0, dot));
  ext = dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

char* strlwr(char* s) {
  for (char* p = s; *p; ++p) *p = lower_char(*p);
  return s;
}

char* strupr(char* s) {
  for (char* p = s; *p; ++p) *p = upper_char(*p);
  return s;
}

int stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Unsigned, so bytes above 127 sort after ASCII even where char is signed. Folding to lower
    // case puts "_" (95) before the letters.
    const auto ca = static_cast<unsigned char>(lower_char(*a));
    const auto cb = static_cast<unsigned char>(lower_char(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace dos
