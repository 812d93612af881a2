// Directory search: findfirst collects the matching entries of the directory in DOS
// order ("." and ".." first, then the entries by short name), findnext hands them out.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk/dir_view.h"
#include "platform/disk/disk.h"
#include "platform/disk/resolve.h"
#include "platform/disk/short_names.h"
#include "platform/disk/wildcard.h"

namespace dos {

// The entries are collected by name; each one's status is read only when it is handed
// out, so a search that the caller ends early has not paid for the rest.
struct SearchState {
  struct Found {
    std::string_view name;       // as delivered
    std::string_view host_name;  // inside host_dir; "." for the directory itself
    bool is_dir = false;
  };
  std::string host_dir;
  disk::DirView view;  // what the names of `found` point into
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

void fill(ffblk* blk, const SearchState::Found& f, const struct stat& st) {
  blk->ff_attrib = static_cast<uint8_t>(f.is_dir ? FA_DIREC : FA_ARCH);
  if (disk::write_protected(st)) blk->ff_attrib |= FA_RDONLY;
  dos_time(st.st_mtime, blk->ff_ftime, blk->ff_fdate);
  blk->ff_fsize =
      f.is_dir ? 0 : static_cast<uint32_t>(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size);
  const size_t n =
      f.name.size() < sizeof blk->ff_name - 1 ? f.name.size() : sizeof blk->ff_name - 1;
  f.name.copy(blk->ff_name, n);
  blk->ff_name[n] = '\0';
}

// Hands out the next entry that is still there.
int deliver(ffblk* blk) {
  SearchState* s = blk->state.get();
  while (s && s->next < s->found.size()) {
    const SearchState::Found& f = s->found[s->next++];
    struct stat st {};
    if (::stat(disk::host_join(s->host_dir, f.host_name).c_str(), &st) != 0) continue;
    fill(blk, f, st);
    return 0;
  }
  blk->state.reset();
  return -1;
}

}  // namespace

int findfirst(const char* pattern, ffblk* blk, int attrib) {
  blk->state.reset();
  const auto parent = disk::resolve_parent(pattern);
  if (!parent) return -1;
  const std::string host = parent->dir.host();
  auto view = disk::read_dir_view(host);
  if (!view) return -1;

  auto state = std::make_shared<SearchState>();
  state->host_dir = host;
  state->view = std::move(*view);
  const bool dirs_too = (attrib & FA_DIREC) != 0;
  if (dirs_too && !parent->dir.dirs.empty()) {
    for (const char* dots : {".", ".."})
      if (disk::wildcard_match(parent->name, dots)) state->found.push_back({dots, ".", true});
  }
  // Sorted by the short name as DOS compares it, upper case.
  std::vector<const disk::Entry*> entries;
  for (const disk::Entry& e : state->view.entries)
    if ((dirs_too || !e.is_dir) && disk::wildcard_match(parent->name, e.short_name))
      entries.push_back(&e);
  std::sort(entries.begin(), entries.end(), [](const disk::Entry* a, const disk::Entry* b) {
    return disk::name_before(a->short_name, b->short_name);
  });
  state->found.reserve(state->found.size() + entries.size());
  for (const disk::Entry* e : entries)
    state->found.push_back({e->short_name, e->host_name, e->is_dir});
  blk->state = std::move(state);
  return deliver(blk);
}

int findnext(ffblk* blk) { return deliver(blk); }

}  // namespace dos
