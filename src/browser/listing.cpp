// The two directory scans of a listing pass: files first, then the directories among
// everything else the search delivers.
#include <cstring>
#include <string>

#include "browser/browser.h"
#include "platform/disk/disk.h"

namespace browser {

namespace {

// Stores a search result into a slot, always zero-terminated inside it.
void copy_name(Name& slot, const char* ff_name) {
  std::strncpy(slot.data(), ff_name, slot.size() - 1);
  slot[slot.size() - 1] = '\0';
}

// A full list ends the search: nothing is ever stored past the last slot, and a
// directory that fills a list is refused by the entry limit anyway. The stores below
// are bounds-checked as well, so a fault here shows in the tests instead of in memory.
bool list_full(int16_t last) { return last >= kNameSlots - 1; }

bool is_a_listed_file(const Browser& b, const char* name) {
  for (int i = 0; i <= b.merkdat_zae; ++i)
    if (dos::stricmp(name, b.datei[i].data()) == 0) return true;
  return false;
}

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
  int16_t ver_zae = -1;
  dos::ffblk ff;
  for (int found = dos::findfirst(b.p_such.c_str(), &ff, dos::FA_DIREC);
       found == 0 && !list_full(ver_zae); found = dos::findnext(&ff)) {
    if (b.merkdat_zae != -1 && is_a_listed_file(b, ff.ff_name)) continue;
    ++ver_zae;
    copy_name(b.verz.at(ver_zae), ff.ff_name);
    dos::strupr(b.verz[ver_zae].data());
  }
  b.merkver_zae = ver_zae;
}

}  // namespace browser
