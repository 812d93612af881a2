// Directory search: findfirst collects the matching entries of the directory in DOS
// order ("." and ".." first, then the entries by short name), findnext hands them out.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/resolve.h"
#include "platform/disk/short_names.h"
#include "platform/disk/wildcard.h"

namespace dos {

struct SearchState {
  struct Found {
    std::string name;
    uint8_t attrib = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
  };
  std::vector<Found> found;
  size_t next = 0;
};

namespace {

// Modification time in the packed DOS form (local time; years before 1980 as 1980).
void dos_time(time_t t, uint16_t& time, uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  date = static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

SearchState::Found found_of(std::string name, const struct stat& st, bool is_dir) {
  SearchState::Found f;
  f.name = std::move(name);
  f.attrib = is_dir ? FA_DIREC : FA_ARCH;
  if (disk::write_protected(st)) f.attrib |= FA_RDONLY;
  dos_time(st.st_mtime, f.time, f.date);
  f.size = is_dir ? 0 : static_cast<uint32_t>(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size);
  return f;
}

int deliver(ffblk* blk) {
  SearchState* s = blk->state.get();
  if (!s || s->next >= s->found.size()) {
    blk->state.reset();
    return -1;
  }
  const SearchState::Found& f = s->found[s->next++];
  blk->ff_attrib = f.attrib;
  blk->ff_ftime = f.time;
  blk->ff_fdate = f.date;
  blk->ff_fsize = f.size;
  const size_t n =
      f.name.size() < sizeof blk->ff_name - 1 ? f.name.size() : sizeof blk->ff_name - 1;
  f.name.copy(blk->ff_name, n);
  blk->ff_name[n] = '\0';
  return 0;
}

}  // namespace

int findfirst(const char* pattern, ffblk* blk, int attrib) {
  blk->state.reset();
  const auto parent = disk::resolve_parent(pattern);
  if (!parent) return -1;
  const std::string host = parent->dir.host();
  const auto view = disk::read_dir_view(host);
  if (!view) return -1;

  auto state = std::make_shared<SearchState>();
  const bool dirs_too = (attrib & FA_DIREC) != 0;
  if (dirs_too && !parent->dir.dirs.empty()) {
    struct stat st {};
    ::stat(host.c_str(), &st);
    for (const char* dots : {".", ".."})
      if (disk::wildcard_match(parent->name, dots))
        state->found.push_back(found_of(dots, st, true));
  }
  std::vector<const disk::Entry*> entries;
  for (const disk::Entry& e : *view)
    if ((dirs_too || !e.is_dir) && disk::wildcard_match(parent->name, e.short_name))
      entries.push_back(&e);
  std::sort(entries.begin(), entries.end(), [](const disk::Entry* a, const disk::Entry* b) {
    return disk::upper(a->short_name) < disk::upper(b->short_name);
  });
  for (const disk::Entry* e : entries)
    state->found.push_back(found_of(e->short_name, e->st, e->is_dir));
  blk->state = std::move(state);
  return deliver(blk);
}

int findnext(ffblk* blk) { return deliver(blk); }

}  // namespace dos
