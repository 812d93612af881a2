#include "platform/disk/short_names.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <numeric>

namespace dos::disk {
namespace {

bool is_ascii_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_short_name_char(unsigned char c) {
  return is_ascii_letter_or_digit(c) ||
         std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool all_short_name_chars(std::string_view part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return is_short_name_char(static_cast<unsigned char>(c)); });
}

// One part of an alias, its first `room` characters: upper case, blanks and dots dropped,
// anything else DOS cannot hold (forbidden punctuation, control codes, one whole non-ASCII
// character) as "_".
std::string alias_part(std::string_view part, size_t room) {
  std::string out;
  for (size_t i = 0; i < part.size() && out.size() < room; ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else if (is_short_name_char(c)) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else {
      out += '_';
    }
  }
  return out;
}

long power_of_ten(size_t n) {
  long p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

bool is_short_name(std::string_view name) {
  // The first dot splits the name, so in "a.b.c" the second one falls into the extension and is
  // rejected there; "abc." fails on its empty extension.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !all_short_name_chars(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && all_short_name_chars(ext);
}

// Changes ASCII letters only, whatever the locale; bytes of other characters stay as they are.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

namespace {
char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper_char(x) == upper_char(y);
         });
}

bool name_before(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(upper_char(x)) < static_cast<unsigned char>(upper_char(y));
  });
}

ShortNameBook::ShortNameBook() = default;

std::vector<std::string> ShortNameBook::assign(const std::vector<std::string>& host_names,
                                               Aliases aliases) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string_view> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.emplace_back(host_names[i]);
  std::vector<std::string_view> names;
  assign_sorted(sorted, aliases, names);
  std::vector<std::string> short_names(host_names.size());
  for (size_t k = 0; k < order.size(); ++k) short_names[order[k]] = std::string(names[k]);
  return short_names;
}

void ShortNameBook::assign_sorted(const std::vector<std::string_view>& host_names, Aliases aliases,
                                  std::vector<std::string_view>& out) {
  const std::vector<uint32_t> records = assign_records(host_names, aliases);
  out.reserve(out.size() + records.size());
  for (uint32_t r : records) out.push_back(r == kFree ? std::string_view() : short_of(r));
}

std::vector<uint32_t> ShortNameBook::assign_records(const std::vector<std::string_view>& host_names,
                                                    Aliases aliases) {
  // The record of each name, kFree while it has none.
  std::vector<uint32_t> records(host_names.size(), kFree);
  std::vector<size_t> newcomers;
  for (size_t i = 0; i < host_names.size(); ++i) {
    records[i] = by_host_.find(host_names[i]);
    if (records[i] == kFree) newcomers.push_back(i);
  }
  // Walked through, the directory hands out only the names kept as they are.
  if (aliases == Aliases::later)
    std::erase_if(newcomers, [&](size_t i) { return !is_short_name(host_names[i]); });
  reserve(newcomers, host_names);
  const auto first_new = static_cast<uint32_t>(records_.size());
  // A valid short name only needs to know that nobody has it yet (nor one kept before it).
  for (size_t i : newcomers)
    if (is_short_name(host_names[i]) && by_short_.find(host_names[i]) == kFree) {
      records[i] = record(host_names[i], host_names[i]);
      by_short_.insert(records[i]);
    }
  const auto first_alias = static_cast<uint32_t>(records_.size());
  if (aliases == Aliases::given) {
    for (size_t i : newcomers)
      if (records[i] == kFree) {
        take_alias(host_names[i]);
        records[i] = static_cast<uint32_t>(records_.size() - 1);
      }
  }
  // The new names are indexed together: no look-up above needs them.
  by_host_.insert_range(first_new, static_cast<uint32_t>(records_.size()));
  by_short_.insert_range(first_alias, static_cast<uint32_t>(records_.size()));
  return records;
}

namespace {
// Room for `more` elements, grown by half at least, so that listings that each bring a
// few newcomers do not copy everything each time.
template <typename Container>
void make_room(Container& c, size_t more) {
  if (c.size() + more > c.capacity()) c.reserve(std::max(c.size() + more, c.capacity() * 3 / 2));
}
}  // namespace

// Room for a record, its host name and an alias per newcomer, taken at once.
void ShortNameBook::reserve(const std::vector<size_t>& newcomers,
                            const std::vector<std::string_view>& host_names) {
  size_t text = 0;
  for (size_t i : newcomers) text += host_names[i].size() + 12;  // an alias is 8.3 at most
  make_room(arena_, text);
  make_room(records_, newcomers.size());
  by_host_.reserve(records_.size() + newcomers.size());
  by_short_.reserve(records_.size() + newcomers.size());
}

ShortNameBook::Span ShortNameBook::store(std::string_view name) {
  const Span s{static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(name.size())};
  arena_.append(name);
  return s;
}

uint32_t ShortNameBook::record(std::string_view host_name, std::string_view short_name,
                               Origin origin) {
  const Span host = store(host_name);
  const Span short_span = short_name == host_name ? host : store(short_name);
  records_.push_back({host, short_span});
  const auto r = static_cast<uint32_t>(records_.size() - 1);
  if (origin == Origin::kept && short_name.find('~') != std::string_view::npos)
    tilde_kept_.insert(r);
  return r;
}

// Hands out BASE~N.EXT with the lowest N not yet handed out. The aliases whose tail has
// the same number of digits and whose cut BASE and EXT agree form a family: its N-th
// alias is one string, whichever long name asks for it, and no other family makes it (the
// last "~" of an alias parts BASE from N). A family hands out its numbers in turn, so an
// alias can only be taken already by a name kept as it was spelt: only those are looked up.
std::string_view ShortNameBook::take_alias(std::string_view host_name) {
  const size_t dot = host_name.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot > 0;
  // Of BASE, at most the 6 characters before "~1" are ever used.
  std::string base = alias_part(has_ext ? host_name.substr(0, dot) : host_name, 6);
  const std::string ext = has_ext ? alias_part(host_name.substr(dot + 1), 3) : "";
  if (base.empty()) base.push_back('_');
  std::string root = base;
  root.append(".").append(ext);
  // The names of a listing come in byte order, so the aliases of one BASE and EXT follow
  // each other: their family stays at hand until they change. A family whose numbers have
  // run out never has one again, so the next name of the same BASE and EXT starts behind it.
  if (root != current_.root) current_ = {std::move(root), 1, nullptr};
  for (long first = power_of_ten(current_.digits - 1);; first *= 10) {
    const size_t digits = current_.digits;
    const std::string_view stem = std::string_view(base).substr(0, digits < 7 ? 7 - digits : 0);
    if (!current_.next) current_.next = &family_of(stem, ext, digits);
    long& n = *current_.next;
    for (n = std::max(n, first); n < first * 10;) {
      char alias[32];
      char* end = std::copy(stem.begin(), stem.end(), alias);
      *end++ = '~';
      end = std::to_chars(end, alias + sizeof alias, n).ptr;
      if (!ext.empty()) *end++ = '.';
      end = std::copy(ext.begin(), ext.end(), end);
      const std::string_view name(alias, static_cast<size_t>(end - alias));
      ++n;
      if (tilde_kept_.find(name) == kFree) return short_of(record(host_name, name, Origin::alias));
    }
    current_.digits = digits + 1;
    current_.next = nullptr;
  }
}

long& ShortNameBook::family_of(std::string_view stem, std::string_view ext, size_t digits) {
  std::string family(stem);
  family.append("/").append(ext).append("/").append(std::to_string(digits));
  return lowest_free_[std::move(family)];
}

bool ShortNameBook::handed_out(std::string_view short_name) const {
  return by_short_.find(short_name) != kFree;
}

void ShortNameBook::give(std::string_view short_name, const std::string& host_name) {
  const uint32_t holder = by_short_.find(short_name);
  const uint32_t before = by_host_.find(host_name);
  if (holder != kFree && holder == before) {
    by_short_.erase(holder);  // the same name, perhaps spelt otherwise
    records_[holder].short_name = store(short_name);
    by_short_.insert(holder);
    return;
  }
  // A name the host name had stays taken, by nobody.
  if (before != kFree) {
    by_host_.erase(before);
    records_[before].host = {};
  }
  if (holder == kFree) {
    const uint32_t r = record(host_name, short_name);
    by_host_.insert(r);
    by_short_.insert(r);
    return;
  }
  // An entry that had the name loses it.
  if (records_[holder].host.size != 0) by_host_.erase(holder);
  by_short_.erase(holder);
  records_[holder] = {store(host_name), store(short_name)};
  by_host_.insert(holder);
  by_short_.insert(holder);
}

// The index: linear probing over a power-of-two table, at most half full; a removed
// record leaves a mark that look-ups pass over.
namespace {
constexpr uint32_t kRemoved = UINT32_MAX - 1;
}

std::string_view ShortNameBook::Index::key_of(uint32_t record) const {
  const Record& r = book_.records_[record];
  return book_.text(by_short_ ? r.short_name : r.host);
}

// The library's string hash, over the upper-case spelling for the short names (which fit
// the string's own buffer, so the copy costs no allocation).
uint32_t ShortNameBook::Index::hash(std::string_view key) const {
  const uint64_t h =
      by_short_ ? std::hash<std::string>{}(upper(key)) : std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool ShortNameBook::Index::same(uint32_t record, std::string_view key) const {
  const std::string_view k = key_of(record);
  return by_short_ ? same_name(k, key) : k == key;
}

uint32_t ShortNameBook::Index::find(std::string_view key) const {
  if (slots_.empty()) return kFree;
  const uint32_t h = hash(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask; slots_[i].record != kFree; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.record != kRemoved && s.hash == h && same(s.record, key)) return s.record;
  }
  return kFree;
}

void ShortNameBook::Index::place(Slot slot) {
  const size_t mask = slots_.size() - 1;
  size_t i = slot.hash & mask;
  while (slots_[i].record != kFree) i = (i + 1) & mask;
  slots_[i] = slot;
  ++used_;
}

void ShortNameBook::Index::insert(uint32_t record) {
  if (2 * (used_ + 1) > slots_.size()) rehash(std::max<size_t>(16, slots_.size() * 2));
  place({record, hash(key_of(record))});
}

void ShortNameBook::Index::erase(uint32_t record) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash(key_of(record)) & mask; slots_[i].record != kFree; i = (i + 1) & mask)
    if (slots_[i].record == record) {
      slots_[i].record = kRemoved;
      return;
    }
}

// The records are placed in the order of their home slots, so that the table is written
// from front to back: a big listing's names, placed in their own order, would each wait
// for another part of the table to come from memory.
void ShortNameBook::Index::insert_range(uint32_t from, uint32_t to) {
  reserve(used_ + (to - from));
  if (from == to) return;
  std::vector<Slot> batch;
  batch.reserve(to - from);
  for (uint32_t r = from; r < to; ++r) batch.push_back({r, hash(key_of(r))});
  // A counting sort by the top bits of the home slot is order enough: a bucket is a few
  // cache lines of the table.
  int shift = 0;
  while ((slots_.size() >> shift) > 4096) ++shift;
  const size_t mask = slots_.size() - 1;
  std::vector<uint32_t> start((slots_.size() >> shift) + 1, 0);
  for (const Slot& s : batch) ++start[((s.hash & mask) >> shift) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<Slot> ordered(batch.size());
  for (const Slot& s : batch) ordered[start[(s.hash & mask) >> shift]++] = s;
  batch = {};
  for (const Slot& s : ordered) place(s);
}

void ShortNameBook::Index::reserve(size_t records) {
  size_t size = std::max<size_t>(16, slots_.size());
  while (2 * records > size) size *= 2;
  if (size > slots_.size()) rehash(size);
}

void ShortNameBook::Index::rehash(size_t size) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, {kFree, 0});
  used_ = 0;
  for (const Slot& s : old)
    if (s.record != kFree && s.record != kRemoved) place(s);
}

std::vector<std::string> assign_short_names(const std::vector<std::string>& host_names) {
  return ShortNameBook().assign(host_names);
}

}  // namespace dos::disk
