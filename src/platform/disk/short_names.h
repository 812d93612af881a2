// 8.3 short names: which host names DOS can show as they are, and the NAME~1.EXT
// aliases for the others. Pure functions over names; the file system is not touched.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dos::disk {

// A name DOS accepts as it stands: 1 to 8 characters, optionally a dot and 1 to 3 more,
// each an ASCII letter (either case), a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool is_short_name(std::string_view name);

// The short names of one directory's entries, in the order of `host_names` (which must be
// distinct). Deterministic for a given set of names, whatever their order:
// - taken in byte order, a valid short name keeps its spelling unless a name equal to it
//   but for case came first (so of "ABC.LID" and "abc.lid" the upper-case one keeps it);
// - every other name, again in byte order, gets the alias BASE~N.EXT with the lowest N
//   that no other short name of the directory has, compared without regard to case.
//   BASE and EXT are the name's part before and after its last dot, upper case, blanks
//   and further dots dropped, characters DOS forbids and non-ASCII ones as "_".
// `kept` holds the aliases the directory's names had before (host name to alias): a name
// keeps its alias while no valid short name takes it, so aliases do not shift when the
// directory gains or loses other names.
std::vector<std::string> assign_short_names(const std::vector<std::string>& host_names,
                                            const std::map<std::string, std::string>& kept = {});

// ASCII-only case conversion and comparison, as DOS does it for its names.
std::string upper(std::string_view s);
bool same_name(std::string_view a, std::string_view b);

}  // namespace dos::disk
