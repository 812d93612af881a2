#include "platform/disk/dir_view.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>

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
  if (stat(host_join(host_dir, d.d_name).c_str(), &st) != 0) return Kind::other;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return S_ISREG(st.st_mode) ? Kind::file : Kind::other;
}

}  // namespace

namespace {

// The books of the run, one per host directory.
ShortNameBook& book_of(const std::string& host_dir) {
  static std::map<std::string, ShortNameBook> books;
  return books[host_dir];
}

}  // namespace

Names names_for(std::string_view dos_name) {
  return dos_name.find('~') == std::string_view::npos ? Names::plain : Names::all;
}

std::optional<DirView> read_dir_view(const std::string& host_dir, Names names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  DirView view;
  std::vector<NameAt> read;
  while (const dirent* d = readdir(dir.get())) {
    if (d->d_name[0] == '.') continue;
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
  ShortNameBook& book = book_of(host_dir);
  std::vector<std::string_view> short_names;
  book.assign_sorted(
      hosts, names == Names::all ? ShortNameBook::Aliases::given : ShortNameBook::Aliases::later,
      short_names);
  // Copied out of the book, whose text grows as it hands out more.
  size_t total = 0;
  for (const auto& n : short_names) total += n.size();
  view.short_text.reserve(total);
  for (size_t i = 0; i < view.entries.size(); ++i) {
    const char* at = view.short_text.data() + view.short_text.size();
    view.short_text.insert(view.short_text.end(), short_names[i].begin(), short_names[i].end());
    view.entries[i].short_name = {at, short_names[i].size()};
  }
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
