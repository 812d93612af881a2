#include "platform/disk/dir_view.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <span>
#include <utility>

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

// A name as read: where it lies in the view's host text; `word` is the sort's.
struct Read {
  uint64_t word;
  uint32_t at;
  uint16_t size;  // a name has 255 bytes at most
  bool is_dir;
};

// The 8 bytes of `name` from `depth` on as one number that compares as they do (zero
// past its end, which no name holds).
uint64_t word_at(std::string_view name, size_t depth) {
  uint64_t w = 0;
  for (size_t i = 0; i < 8; ++i)
    w = w << 8 | (depth + i < name.size() ? static_cast<unsigned char>(name[depth + i]) : 0u);
  return w;
}

// Sorts by word, a byte at a time from the last (a radix sort): a pass per byte in which
// the words differ, none for a byte they all share. A few are compared instead.
void sort_words(std::span<Read> reads) {
  if (reads.size() < 64) {
    std::sort(reads.begin(), reads.end(),
              [](const Read& a, const Read& b) { return a.word < b.word; });
    return;
  }
  const auto byte = [](const Read& r, int b) { return (r.word >> (8 * b)) & 0xFF; };
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const Read& r : reads)
    for (int b = 0; b < 8; ++b) ++counts[b][byte(r, b)];
  std::vector<Read> spare(reads.size());
  std::span<Read> from = reads, to = spare;
  for (int b = 0; b < 8; ++b) {
    auto& starts = counts[b];
    if (starts[byte(from[0], b)] == from.size()) continue;
    uint32_t at = 0;
    for (uint32_t& n : starts) at += std::exchange(n, at);
    for (const Read& r : from) to[starts[byte(r, b)]++] = r;
    std::swap(from, to);
  }
  if (from.data() != reads.data()) std::copy(from.begin(), from.end(), reads.begin());
}

// Sorts names in byte order a word at a time: by their 8 bytes from `depth` on, then each
// run that agrees there by the next 8. The names of a collection share a long beginning,
// which so costs one pass per word instead of a comparison of it per pair of names.
void sort_by_words(std::vector<Read>::iterator first, std::vector<Read>::iterator last,
                   const char* text, size_t depth) {
  for (auto it = first; it != last; ++it) it->word = word_at({text + it->at, it->size}, depth);
  sort_words({first, last});
  // Names that agree in this word and go on past it are sorted by the rest.
  for (auto run = first; run != last;) {
    const auto end =
        std::find_if(run + 1, last, [&](const Read& r) { return r.word != run->word; });
    const bool goes_on = std::any_of(run, end, [&](const Read& r) { return r.size > depth + 8; });
    if (end - run > 1 && goes_on) sort_by_words(run, end, text, depth + 8);
    run = end;
  }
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
  std::vector<Read> read;
  while (const dirent* d = readdir(dir.get())) {
    if (d->d_name[0] == '.') continue;
    const auto kind = kind_of(host_dir, *d);
    if (kind == Kind::other) continue;
    const std::string_view name(d->d_name);
    read.push_back({0, static_cast<uint32_t>(view.host_text.size()),
                    static_cast<uint16_t>(name.size()), kind == Kind::directory});
    view.host_text.insert(view.host_text.end(), name.begin(), name.end());
  }
  sort_by_words(read.begin(), read.end(), view.host_text.data(), 0);
  view.entries.reserve(read.size());
  for (const Read& r : read)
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
