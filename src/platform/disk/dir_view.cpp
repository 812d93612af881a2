/*
 * Lists a host directory as DOS entries and turns DOS names back into host names. read_dir_view
 * gathers and sorts the entries, then lets the directory's ShortNameBook assign the short names.
 * find_entry searches that view, and find_any_entry goes back to the host directory for what the
 * view leaves out. name_new_file records a name in the same book that later views draw on.
 */
#include "platform/disk/dir_view.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>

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

std::optional<DirView> read_dir_view(const std::string& host_dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  DirView view;
  while (const dirent* d = readdir(dir.get())) {
    // This also drops "." and "..".
    if (d->d_name[0] == '.') continue;
    Entry e;
    e.host_name = d->d_name;
    const auto kind = kind_of(host_dir, *d);
    if (kind == Kind::other) continue;
    e.is_dir = kind == Kind::directory;
    view.entries.push_back(std::move(e));
  }
  // readdir promises no order. The binary search in find_any_entry needs this one, and so does the
  // "first in byte order" rule of find_entry.
  std::sort(view.entries.begin(), view.entries.end(),
            [](const Entry& a, const Entry& b) { return a.host_name < b.host_name; });
  std::vector<std::string> names;
  names.reserve(view.entries.size());
  for (const Entry& e : view.entries) names.push_back(e.host_name);
  ShortNameBook& book = book_of(host_dir);
  const std::vector<std::string> short_names = book.assign(names);
  // The short names are matched by position, so the entries must not be reordered between assign
  // and this loop.
  for (size_t i = 0; i < view.entries.size(); ++i) view.entries[i].short_name = short_names[i];
  view.names = &book;
  return view;
}

void name_new_file(const std::string& host_dir, const std::string& host_name,
                   std::string_view dos_name) {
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
  if (const Entry* e = find_entry(view, dos_name)) return e->host_name;
  struct stat st {};
  // lstat looks at the link itself; stat would report a dangling link as missing.
  if (lstat(host_join(host_dir, dos_name).c_str(), &st) == 0) return std::string(dos_name);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  const auto listed = [&](const char* name) {
    return std::binary_search(
        view.entries.begin(), view.entries.end(), name,
        [](const auto& a, const auto& b) { return host_name_of(a) < host_name_of(b); });
  };
  std::optional<std::string> found;
  // Keeps the smallest match whatever order readdir uses: of "abc" and "ABC", the result is "ABC".
  while (const dirent* d = readdir(dir.get()))
    if (same_name(d->d_name, dos_name) && !listed(d->d_name) && (!found || d->d_name < *found))
      found = d->d_name;
  return found;
}

}  // namespace dos::disk
