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

std::optional<std::vector<Entry>> read_dir_view(const std::string& host_dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<Entry> view;
  while (const dirent* d = readdir(dir.get())) {
    if (d->d_name[0] == '.') continue;
    Entry e;
    e.host_name = d->d_name;
    const auto kind = kind_of(host_dir, *d);
    if (kind == Kind::other) continue;
    e.is_dir = kind == Kind::directory;
    view.push_back(std::move(e));
  }
  std::sort(view.begin(), view.end(),
            [](const Entry& a, const Entry& b) { return a.host_name < b.host_name; });
  std::vector<std::string> names;
  names.reserve(view.size());
  for (const Entry& e : view) names.push_back(e.host_name);
  // Aliases are kept per host directory for the whole run, so a name that appears later
  // never takes over the alias by which the program already knows another entry.
  static std::map<std::string, std::map<std::string, std::string>> kept_aliases;
  std::map<std::string, std::string>& kept = kept_aliases[host_dir];
  const std::vector<std::string> short_names = assign_short_names(names, kept);
  kept.clear();
  for (size_t i = 0; i < view.size(); ++i) {
    view[i].short_name = short_names[i];
    if (short_names[i] != names[i]) kept[names[i]] = short_names[i];
  }
  return view;
}

const Entry* find_entry(const std::vector<Entry>& view, std::string_view dos_name) {
  for (const Entry& e : view)
    if (same_name(e.short_name, dos_name)) return &e;
  for (const Entry& e : view)
    if (e.host_name == dos_name) return &e;
  for (const Entry& e : view)
    if (same_name(e.host_name, dos_name)) return &e;
  return nullptr;
}

std::optional<std::string> find_any_entry(const std::string& host_dir,
                                          const std::vector<Entry>& view,
                                          std::string_view dos_name) {
  if (const Entry* e = find_entry(view, dos_name)) return e->host_name;
  struct stat st {};
  if (lstat(host_join(host_dir, dos_name).c_str(), &st) == 0) return std::string(dos_name);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* d = readdir(dir.get()))
    if (same_name(d->d_name, dos_name) && (!found || d->d_name < *found)) found = d->d_name;
  return found;
}

}  // namespace dos::disk
