#include "platform/disk/resolve.h"

#include <string_view>

#include "platform/disk/dir_view.h"

namespace dos::disk {
namespace {

struct Split {
  int drive = 0;
  bool absolute = false;
  std::vector<std::string> components;  // empty components dropped
};

std::optional<Split> split(const char* path) {
  if (!path) return std::nullopt;
  std::string_view p(path);
  Split s;
  s.drive = drive_table().current;
  // "C:abc" gives drive 2 and a relative path, so it starts from that drive's current directory;
  // "C:\\abc" starts from its root.
  if (p.size() >= 2 && p[1] == ':') {
    const char letter = p[0];
    if (letter >= 'a' && letter <= 'z')
      s.drive = letter - 'a';
    else if (letter >= 'A' && letter <= 'Z')
      s.drive = letter - 'A';
    else
      return std::nullopt;
    p.remove_prefix(2);
  }
  if (!drive_table().drives[s.drive].mapped) return std::nullopt;
  s.absolute = !p.empty() && (p[0] == '\\' || p[0] == '/');
  std::string part;
  for (const char c : p) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) s.components.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) s.components.push_back(part);
  return s;
}

// The step into a directory found by its host name whose alias the plain view left out.
bool step_listed(Place& place, const std::string& name) {
  const auto view = read_dir_view(place.host(), Names::all);
  const Entry* e = view ? find_entry(*view, name) : nullptr;
  if (!e || !e->is_dir) return false;
  place.dirs.push_back({std::string(e->host_name), std::string(e->short_name)});
  return true;
}

// Steps from `place` into the component `name`: ".", "..", or a subdirectory.
bool step(Place& place, const std::string& name) {
  if (name == ".") return true;
  if (name == "..") {
    if (place.dirs.empty()) return false;
    place.dirs.pop_back();
    return true;
  }
  const auto view = read_dir_view(place.host(), names_for(name));
  if (!view) return false;
  const Entry* e = find_entry(*view, name);
  if (!e || !e->is_dir) return false;
  if (e->short_name.empty()) return step_listed(place, name);
  place.dirs.push_back({std::string(e->host_name), std::string(e->short_name)});
  return true;
}

Place start(const Split& s) {
  Place place;
  place.drive = s.drive;
  if (!s.absolute) place.dirs = drive_table().drives[s.drive].cwd;
  return place;
}

}  // namespace

std::optional<Place> resolve_dir(const char* path) {
  const auto s = split(path);
  if (!s) return std::nullopt;
  Place place = start(*s);
  for (const std::string& name : s->components)
    if (!step(place, name)) return std::nullopt;
  return place;
}

std::optional<Parent> resolve_parent(const char* path) {
  const auto s = split(path);
  if (!s || s->components.empty()) return std::nullopt;
  const std::string_view p(path);
  // split() drops the empty component after a trailing separator, so "LIEDER\\" would otherwise
  // pass as the name "LIEDER".
  if (p.back() == '\\' || p.back() == '/') return std::nullopt;
  const std::string& last = s->components.back();
  if (last == "." || last == "..") return std::nullopt;
  Place place = start(*s);
  for (size_t i = 0; i + 1 < s->components.size(); ++i)
    if (!step(place, s->components[i])) return std::nullopt;
  return Parent{place, last};
}

}  // namespace dos::disk
