// 8.3 short names: which host names DOS can show as they are, the NAME~1.EXT aliases for
// the others, and the book of the names one directory has handed out. Pure functions
// over names; the file system is not touched.
#pragma once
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
  // The short names of the directory's entries as they are now, in the order of
  // `host_names` (which must be distinct). A name handed out before keeps its short name.
  // The new ones, taken in byte order:
  // - a valid short name keeps its spelling unless that was handed out, compared without
  //   regard to case (so of "ABC.LID" and "abc.lid" appearing together the upper-case
  //   one keeps it);
  // - every other name gets the alias BASE~N.EXT with the lowest N not handed out.
  //   BASE and EXT are the name's part before and after its last dot, upper case, blanks
  //   and further dots dropped, characters DOS forbids and non-ASCII ones as "_".
  // Deterministic for a given history, whatever the order of the names in each call.
  std::vector<std::string> assign(const std::vector<std::string>& host_names);

  // True when `short_name` (compared without regard to case) has been handed out.
  bool handed_out(std::string_view short_name) const;

  // Gives `short_name` to `host_name`, a file the program makes under that name while no
  // listed entry has it: an entry that had it and has gone loses it, and a name the host
  // name had before stays taken.
  void give(std::string_view short_name, const std::string& host_name);

 private:
  std::string take_alias(std::string_view host_name);

  std::map<std::string, std::string> by_host_;  // host name -> short name
  std::map<std::string, std::string> owner_;    // short name, upper case -> host name, or
                                                // "" when its host took another name
  // Per family of aliases (cut BASE, EXT, digits of N): the lowest N that may be free.
  // Names are never given back, so a directory of many names with a common prefix costs
  // one look-up per name instead of one per name and number.
  std::map<std::string, long> lowest_free_;
};

// The short names of a directory's entries seen for the first time (a fresh book).
std::vector<std::string> assign_short_names(const std::vector<std::string>& host_names);

// ASCII-only case conversion and comparison, as DOS does it for its names.
std::string upper(std::string_view s);
bool same_name(std::string_view a, std::string_view b);

}  // namespace dos::disk
