#include "platform/disk/dir_view.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/disk/kept_listing.h"
#include "platform/disk/name_sort.h"
#include "platform/disk/short_names.h"

namespace dos::disk {

std::string host_join(const std::string& host_dir, std::string_view name) {
  std::string path = host_dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

namespace {

enum class Kind { file, directory, other };

std::string_view host_name_of(const Entry& e) { return e.host_name; }
std::string_view host_name_of(const char* name) { return name; }

// The type readdir reports, or for a link (and on file systems that report none) the
// type of what the name leads to.
Kind kind_of(const std::string& host_dir, const dirent& d) {
  switch (d.d_type) {
    case DT_REG:
      return Kind::file;
    case DT_DIR:
      return Kind::directory;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return Kind::other;
  }
  struct stat st {};
  // stat follows a link, so a link to a directory counts as one. A dangling link fails here and
  // read_dir_view drops it.
  if (stat(host_join(host_dir, d.d_name).c_str(), &st) != 0) return Kind::other;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return S_ISREG(st.st_mode) ? Kind::file : Kind::other;
}

}  // namespace

namespace {

// The books of the run, one per host directory.
ShortNameBook& book_of(const std::string& host_dir) {
  // A map never moves its elements and nothing is erased here, so DirView::names stays valid when
  // books are added. The key is the path as spelt: "/a" and "/a/" would have separate books.
  static std::map<std::string, ShortNameBook> books;
  return books[host_dir];
}

}  // namespace

Names names_for(std::string_view dos_name) {
  return dos_name.find('~') == std::string_view::npos ? Names::plain : Names::all;
}

namespace {

// The short names of `view`'s entries, from their records, copied into its second block
// (the book's text grows as it hands out more).
void name_entries(DirView& view, const ShortNameBook& book, const std::vector<uint32_t>& records) {
  const auto short_of = [&](uint32_t r) {
    return r == ShortNameBook::kNoRecord ? std::string_view() : book.short_name_of(r);
  };
  size_t total = 0;
  for (uint32_t r : records) total += short_of(r).size();
  view.short_text.reserve(total);
  for (size_t i = 0; i < view.entries.size(); ++i) {
    const std::string_view name = short_of(records[i]);
    const char* at = view.short_text.data() + view.short_text.size();
    view.short_text.insert(view.short_text.end(), name.begin(), name.end());
    view.entries[i].short_name = {at, name.size()};
  }
}

// The view of a listing that was kept: its names copied out of the book.
DirView view_of(const KeptListing& kept, const ShortNameBook& book) {
  DirView view;
  size_t total = 0;
  for (uint32_t r : kept.records) total += book.host_name_of(r).size();
  view.host_text.reserve(total);
  view.entries.reserve(kept.records.size());
  for (size_t i = 0; i < kept.records.size(); ++i) {
    const std::string_view name = book.host_name_of(kept.records[i]);
    const char* at = view.host_text.data() + view.host_text.size();
    view.host_text.insert(view.host_text.end(), name.begin(), name.end());
    view.entries.push_back({{at, name.size()}, {}, kept.is_dir[i]});
  }
  name_entries(view, book, kept.records);
  view.names = &book;
  return view;
}

}  // namespace

std::optional<DirView> read_dir_view(const std::string& host_dir, Names names) {
  ShortNameBook& book = book_of(host_dir);
  if (const KeptListing* kept = kept_listing(host_dir)) return view_of(*kept, book);
  const bool watched = watch_listing(host_dir);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  DirView view;
  std::vector<NameAt> read;
  bool linked = false;  // an entry's kind came from what a link leads to
  while (const dirent* d = readdir(dir.get())) {
    if (d->d_name[0] == '.') continue;
    linked = linked || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN;
    const auto kind = kind_of(host_dir, *d);
    if (kind == Kind::other) continue;
    const std::string_view name(d->d_name);
    read.push_back({0, static_cast<uint32_t>(view.host_text.size()),
                    static_cast<uint16_t>(name.size()), kind == Kind::directory});
    view.host_text.insert(view.host_text.end(), name.begin(), name.end());
  }
  sort_names(read, view.host_text.data());
  view.entries.reserve(read.size());
  for (const NameAt& r : read)
    view.entries.push_back({{view.host_text.data() + r.at, r.size}, {}, r.is_dir});
  read = {};
  std::vector<std::string_view> hosts;
  hosts.reserve(view.entries.size());
  for (const Entry& e : view.entries) hosts.push_back(e.host_name);
  std::vector<uint32_t> records = book.assign_records(
      hosts, names == Names::all ? ShortNameBook::Aliases::given : ShortNameBook::Aliases::later);
  name_entries(view, book, records);
  view.names = &book;
  // Kept only where every entry has its record, and every kind is the directory's own
  // (what a link leads to can change while the directory stays as it is).
  struct stat identity {};
  const bool keepable =
      watched && !linked && fstat(dirfd(dir.get()), &identity) == 0 &&
      std::find(records.begin(), records.end(), ShortNameBook::kNoRecord) == records.end();
  if (keepable) {
    KeptListing kept{std::move(records), {}};
    kept.is_dir.reserve(view.entries.size());
    for (const Entry& e : view.entries) kept.is_dir.push_back(e.is_dir);
    keep_listing(host_dir, identity, std::move(kept));
  }
  return view;
}

void name_new_file(const std::string& host_dir, const std::string& host_name,
                   std::string_view dos_name) {
  forget_listing(host_dir);  // its records may name other entries now
  book_of(host_dir).give(dos_name, host_name);
}

const Entry* find_entry(const DirView& view, std::string_view dos_name) {
  for (const Entry& e : view.entries)
    if (same_name(e.short_name, dos_name)) return &e;
  // Without this stop the name could fall through to another file whose host name happens to
  // match.
  if (view.names && view.names->handed_out(dos_name)) return nullptr;  // its entry has gone
  for (const Entry& e : view.entries)
    if (e.host_name == dos_name) return &e;
  for (const Entry& e : view.entries)
    if (same_name(e.host_name, dos_name)) return &e;
  return nullptr;
}

std::optional<std::string> find_any_entry(const std::string& host_dir, const DirView& view,
                                          std::string_view dos_name) {
  if (const Entry* e = find_entry(view, dos_name)) return std::string(e->host_name);
  struct stat st {};
  if (lstat(host_join(host_dir, dos_name).c_str(), &st) == 0) return std::string(dos_name);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  const auto listed = [&](const char* name) {
    return std::binary_search(
        view.entries.begin(), view.entries.end(), name,
        [](const auto& a, const auto& b) { return host_name_of(a) < host_name_of(b); });
  };
  std::optional<std::string> found;
  while (const dirent* d = readdir(dir.get()))
    if (same_name(d->d_name, dos_name) && !listed(d->d_name) && (!found || d->d_name < *found))
      found = d->d_name;
  return found;
}

}  // namespace dos::disk
