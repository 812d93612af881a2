// The DOS view of one host directory: the entries DOS sees, with their short names.
#pragma once
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::disk {

// One entry; its names lie in the view's blocks of text.
struct Entry {
  std::string_view host_name;   // as the host spells it
  std::string_view short_name;  // the 8.3 name DOS shows (the host name itself when it is
                                // one); empty for one whose alias waits (Names::plain)
  bool is_dir = false;
};

class ShortNameBook;

// What DOS sees of a host directory now: its entries, and the book of the short names the
// directory has handed out during the run (to these entries and to ones that have gone).
// The names are kept in two blocks, so that a directory of 100 000 entries is a few
// blocks that go back to the system with the view, not 200 000 small strings.
struct DirView {
  std::vector<Entry> entries;
  const ShortNameBook* names = nullptr;
  std::vector<char> host_text, short_text;  // what the entries' names point into

  DirView() = default;
  DirView(DirView&&) = default;  // the blocks move with their names
  DirView& operator=(DirView&&) = default;
  DirView(const DirView&) = delete;
  DirView& operator=(const DirView&) = delete;
};

// Which short names a view needs: all, or only those that are valid short names already
// (for a DOS name that cannot be an alias: one without "~"). A directory that is only
// walked through then hands out no aliases; they are given when it is listed.
enum class Names { all, plain };
Names names_for(std::string_view dos_name);

// The regular files and directories of a host directory, symbolic links followed, sorted
// by host name. Dot files are hidden, and sockets, fifos, devices and dangling links are
// left out; none of them takes a short name. Nothing when the directory cannot be read.
// Only the names are read (and the type of a link): a big directory costs one pass of
// readdir, and an entry's status is asked for by whoever needs it.
std::optional<DirView> read_dir_view(const std::string& host_dir, Names names = Names::all);

// Gives the DOS name under which the program makes the new file `host_name` in `host_dir`
// to that file (while no listed entry has that name), so it lists as it was saved.
void name_new_file(const std::string& host_dir, const std::string& host_name,
                   std::string_view dos_name);

// The entry a DOS path component names: the one whose short name it is, compared without
// regard to case (short names are unique in that sense). A short name handed out to an
// entry that has gone names nothing. Any other component is taken as a host name: as
// spelt, else without regard to case (the first in byte order).
const Entry* find_entry(const DirView& view, std::string_view dos_name);

// The host name of the entry a DOS name stands for in `host_dir`, whatever its kind: the
// listed entry (as find_entry), else a host entry spelt so, else an entry DOS does not list
// spelt so but for case (the first in byte order). The last two find a fifo, a socket, a
// device or a dangling link, which a new file of that name would replace.
std::optional<std::string> find_any_entry(const std::string& host_dir, const DirView& view,
                                          std::string_view dos_name);

// Host path of `name` inside `host_dir`.
std::string host_join(const std::string& host_dir, std::string_view name);

// True when neither owner, group nor others may write: the DOS read-only attribute.
// The program honours it even where the host would let it write (as root).
inline bool write_protected(const struct stat& st) { return (st.st_mode & 0222) == 0; }

}  // namespace dos::disk
