// Directory search: findfirst collects the matching entries of the directory in DOS
// order ("." and ".." first, then the entries by short name), findnext hands them out.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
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
// out, so a search that the caller ends early has not paid for the rest. For the same
// reason the entries are put in DOS order a stretch at a time, as they are handed out:
// the browser stops after a screenful of a big directory.
struct SearchState {
  struct Found {
    std::string_view name;       // as delivered
    std::string_view host_name;  // inside host_dir; "." for the directory itself
    bool is_dir = false;
  };
  // An entry with the first 16 characters of its short name in upper case, as two
  // numbers that compare as the characters do (short names are 12 characters at most).
  struct Ranked {
    uint64_t high, low;
    const disk::Entry* entry;
  };
  std::string host_dir;
  disk::DirView view;        // what the names point into
  std::vector<Found> dots;   // "." and "..", handed out first
  std::vector<Ranked> rest;  // in DOS order up to `ordered`
  size_t ordered = 0;
  size_t next = 0;  // in dots, then in rest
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

bool before(const SearchState::Ranked& a, const SearchState::Ranked& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  return disk::name_before(a.entry->short_name, b.entry->short_name);
}

SearchState::Ranked ranked(const disk::Entry& e) {
  uint64_t word[2] = {0, 0};
  for (size_t i = 0; i < 16 && i < e.short_name.size(); ++i) {
    auto c = static_cast<unsigned char>(e.short_name[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    word[i / 8] |= uint64_t{c} << (8 * (7 - i % 8));
  }
  return {word[0], word[1], &e};
}

// The entry at `k` of the rest in its place: the next stretch (as long as all before it,
// at least a screenful) is picked out of the unordered remainder and sorted.
const disk::Entry* rest_at(SearchState& s, size_t k) {
  if (k >= s.ordered) {
    const auto from = s.rest.begin() + static_cast<ptrdiff_t>(s.ordered);
    const size_t stretch = std::min(std::max<size_t>(s.ordered, 1024), s.rest.size() - s.ordered);
    const auto to = from + static_cast<ptrdiff_t>(stretch);
    std::nth_element(from, to - 1, s.rest.end(), before);
    std::sort(from, to, before);
    s.ordered += stretch;
  }
  return s.rest[k].entry;
}

// The entry handed out `k`-th, or nothing past the last.
std::optional<SearchState::Found> found_at(SearchState& s, size_t k) {
  if (k < s.dots.size()) return s.dots[k];
  k -= s.dots.size();
  if (k >= s.rest.size()) return std::nullopt;
  const disk::Entry* e = rest_at(s, k);
  return SearchState::Found{e->short_name, e->host_name, e->is_dir};
}

// Hands out the next entry that is still there.
int deliver(ffblk* blk) {
  SearchState* s = blk->state.get();
  while (s) {
    const auto f = found_at(*s, s->next++);
    if (!f) break;
    struct stat st {};
    if (::stat(disk::host_join(s->host_dir, f->host_name).c_str(), &st) != 0) continue;
    fill(blk, *f, st);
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
      if (disk::wildcard_match(parent->name, dots)) state->dots.push_back({dots, ".", true});
  }
  // Sorted by the short name as DOS compares it, upper case, as they are handed out.
  const disk::Wildcard wanted(parent->name);
  for (const disk::Entry& e : state->view.entries)
    if ((dirs_too || !e.is_dir) && wanted.matches(e.short_name)) state->rest.push_back(ranked(e));
  blk->state = std::move(state);
  return deliver(blk);
}

int findnext(ffblk* blk) { return deliver(blk); }

}  // namespace dos
