// The two directory scans of a listing pass: files first, then the directories among
// everything else the search delivers.
#include <cstring>
#include <string>
#include <unordered_set>

#include "browser/browser.h"
#include "platform/disk/disk.h"

namespace browser {

namespace {

// Stores a search result into a slot, always zero-terminated inside it.
void copy_name(Name& slot, const char* ff_name) {
  std::strncpy(slot.data(), ff_name, slot.size() - 1);
  slot[slot.size() - 1] = '\0';
}

// A list that has reached the entry limit ends its search: the directory is refused
// anyway, however many entries follow, and a big directory is not read to its end. The
// stores below are bounds-checked as well, so a fault here shows in the tests instead of
// in memory.
bool list_full(int16_t last) { return last >= kZuViele; }

std::string upper(const char* name) {
  std::string s(name);
  dos::strupr(s.data());
  return s;
}

// The files just listed, for the directory scan to tell them from the directories.
// Names are compared without regard to case. When the file scan stopped at the limit,
// the files it did not reach are known by their attribute instead.
class ListedFiles {
 public:
  explicit ListedFiles(const Browser& b) : cut_(list_full(b.merkdat_zae)) {
    for (int i = 0; i <= b.merkdat_zae; ++i) names_.insert(upper(b.datei[i].data()));
  }
  bool holds(const dos::ffblk& ff) const {
    if (names_.contains(upper(ff.ff_name))) return true;
    return cut_ && (ff.ff_attrib & dos::FA_DIREC) == 0;
  }

 private:
  bool cut_;
  std::unordered_set<std::string> names_;
};

}  // namespace

void build_p_such(Browser& b) {
  std::string pattern = b.path;
  if (pattern.size() != kRootLength) pattern += "\\";
  pattern += "*.*";
  b.p_such = pattern;
}

void file_scan(Browser& b) {
  int16_t dat_zae = -1;
  dos::ffblk ff;
  for (int found = dos::findfirst(b.p_such.c_str(), &ff, dos::FA_ARCH);
       found == 0 && !list_full(dat_zae); found = dos::findnext(&ff)) {
    ++dat_zae;
    copy_name(b.datei.at(dat_zae), ff.ff_name);
    dos::strlwr(b.datei[dat_zae].data());
  }
  b.merkdat_zae = dat_zae;
}

// The directory search delivers the files as well; an entry is taken for a directory
// when it is none of the files just listed. Its attribute byte is not consulted.
void directory_scan(Browser& b) {
  const ListedFiles files(b);
  int16_t ver_zae = -1;
  dos::ffblk ff;
  for (int found = dos::findfirst(b.p_such.c_str(), &ff, dos::FA_DIREC);
       found == 0 && !list_full(ver_zae); found = dos::findnext(&ff)) {
    if (files.holds(ff)) continue;
    ++ver_zae;
    copy_name(b.verz.at(ver_zae), ff.ff_name);
    dos::strupr(b.verz[ver_zae].data());
  }
  b.merkver_zae = ver_zae;
}

}  // namespace browser
