// 8.3 short names: which host names DOS can show as they are, the NAME~1.EXT aliases for
// the others, and the book of the names one directory has handed out. Pure functions
// over names; the file system is not touched.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dos::disk {

// A name DOS accepts as it stands: 1 to 8 characters, optionally a dot and 1 to 3 more,
// each an ASCII letter (either case), a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool is_short_name(std::string_view name);

// The short names one directory has handed out, kept for as long as the book lives (the
// program keeps one per host directory for the whole run). A short name, once handed out,
// names that host entry and no other: the entry keeps it whenever it is listed, a name
// that appears later never takes it, and it stays taken after the entry has gone.
class ShortNameBook {
 public:
  ShortNameBook();
  ShortNameBook(const ShortNameBook&) = delete;  // its indexes point into it
  ShortNameBook& operator=(const ShortNameBook&) = delete;

  // Which short names assign() hands out: all, or only those of the names that are valid
  // short names already (a directory that is only walked through, not listed: a DOS name
  // without "~" can name no alias, so its aliases wait until the directory is listed).
  enum class Aliases { given, later };

  // The short names of the directory's entries as they are now, in the order of
  // `host_names` (which must be distinct). A name handed out before keeps its short name.
  // The new ones, taken in byte order:
  // - a valid short name keeps its spelling unless that was handed out, compared without
  //   regard to case (so of "ABC.LID" and "abc.lid" appearing together the upper-case
  //   one keeps it);
  // - every other name gets the alias BASE~N.EXT with the lowest N not handed out.
  //   BASE and EXT are the name's part before and after its last dot, upper case, blanks
  //   and further dots dropped, characters DOS forbids and non-ASCII ones as "_".
  // Deterministic for a given history, whatever the order of the names in each call. With
  // Aliases::later, a name that would need an alias is given none ("") and none is taken.
  std::vector<std::string> assign(const std::vector<std::string>& host_names,
                                  Aliases aliases = Aliases::given);
  // The same for names that are sorted in byte order; the short names are appended to
  // `out`, for the reader of a directory that keeps its names in one block.
  void assign_sorted(const std::vector<std::string_view>& host_names, Aliases aliases,
                     std::vector<std::string_view>& out);
  // The same again, giving the record of each name instead (kNoRecord for a name given no
  // short name): a record stands for its host name and short name until give() hands the
  // short name on.
  static constexpr uint32_t kNoRecord = UINT32_MAX;
  std::vector<uint32_t> assign_records(const std::vector<std::string_view>& host_names,
                                       Aliases aliases);
  std::string_view host_name_of(uint32_t record) const { return text(records_[record].host); }
  std::string_view short_name_of(uint32_t record) const { return short_of(record); }

  // True when `short_name` (compared without regard to case) has been handed out.
  bool handed_out(std::string_view short_name) const;

  // Gives `short_name` to `host_name`, a file the program makes under that name while no
  // listed entry has it: an entry that had it and has gone loses it, and a name the host
  // name had before stays taken.
  void give(std::string_view short_name, const std::string& host_name);

 private:
  // Where a name lies in the arena.
  struct Span {
    uint32_t at = 0, size = 0;
  };
  // A short name handed out, and the host name that has it; `host` empty when its host
  // took another name (the short name stays taken).
  struct Record {
    Span host, short_name;
  };
  // An open-addressing index of records by their host name, or by their short name without
  // regard to case: a slot is a record number, kFree when empty.
  class Index {
   public:
    Index(const ShortNameBook& book, bool by_short) : book_(book), by_short_(by_short) {}
    // The record whose key is `key`, or kFree.
    uint32_t find(std::string_view key) const;
    void insert(uint32_t record);
    // Inserts the records from `from` up to `to`, many at once.
    void insert_range(uint32_t from, uint32_t to);
    void erase(uint32_t record);
    // Makes room for `records` in all, so that a big listing rehashes once, not per doubling.
    void reserve(size_t records);

   private:
    // A record and its key's hash: a probe compares the hash before it reads the key, and
    // a rehash needs no key at all.
    struct Slot {
      uint32_t record, hash;
    };
    uint32_t hash(std::string_view key) const;
    bool same(uint32_t record, std::string_view key) const;
    std::string_view key_of(uint32_t record) const;
    void place(Slot slot);
    void rehash(size_t size);
    const ShortNameBook& book_;
    bool by_short_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };
  static constexpr uint32_t kFree = kNoRecord;

  std::string_view text(Span s) const { return {arena_.data() + s.at, s.size}; }
  Span store(std::string_view name);
  // Where a short name comes from: the host name (or a saved file's DOS name) kept as it
  // is spelt, or an alias of a family.
  enum class Origin { kept, alias };
  uint32_t record(std::string_view host_name, std::string_view short_name,
                  Origin origin = Origin::kept);
  std::string_view short_of(uint32_t record) const { return text(records_[record].short_name); }
  std::string_view take_alias(std::string_view host_name);
  long& family_of(std::string_view stem, std::string_view ext, size_t digits);
  void reserve(const std::vector<size_t>& newcomers,
               const std::vector<std::string_view>& host_names);

  std::string arena_;  // every name the book holds, one after another
  std::vector<Record> records_;
  Index by_host_{*this, false};
  Index by_short_{*this, true};
  // The kept names that hold a "~", the only ones an alias can meet (see take_alias).
  Index tilde_kept_{*this, true};
  // Per family of aliases (cut BASE, EXT, digits of N): the lowest N that may be free.
  // Names are never given back, so a directory of many names with a common prefix costs
  // one look-up per name instead of one per name and number.
  std::map<std::string, long> lowest_free_;
  // The BASE and EXT that asked for the last alias, the number of digits of its family
  // and that family's lowest free number (in lowest_free_; null until it is looked up).
  struct Current {
    std::string root;
    size_t digits = 1;
    long* next = nullptr;
  } current_;
};

// The short names of a directory's entries seen for the first time (a fresh book).
std::vector<std::string> assign_short_names(const std::vector<std::string>& host_names);

// ASCII-only case conversion and comparison, as DOS does it for its names.
std::string upper(std::string_view s);
bool same_name(std::string_view a, std::string_view b);
// a before b in the order of their upper-case spellings (byte values).
bool name_before(std::string_view a, std::string_view b);

}  // namespace dos::disk
