// The browser's working state and the steps it is made of, shared by its source files.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "model/fixed_string.h"

namespace browser {

inline constexpr int kNameSlots = 1000;   // slots of each name list
inline constexpr int kNameRoom = 16;      // characters of a slot, terminating zero included
inline constexpr int16_t kZuViele = 995;  // a last index from here on is too many entries
inline constexpr int kListRows = 22;      // rows of the list column
inline constexpr size_t kPathLimit = 60;  // a directory path this long is refused
inline constexpr size_t kRootLength = 3;  // "C:\"

using Name = std::array<char, kNameRoom>;

// What the browser does next: the steps of its life and the two ways it ends.
enum class Step { start, listing, refresh, cancelled, chosen };

// Kind of the selected entry.
inline constexpr uint8_t kFile = 1, kDirectory = 2, kNothing = 3;
// What RETURN does on the selected directory.
inline constexpr uint8_t kEnterDir = 20, kParentDir = 200;

struct Browser {
  // The directory being shown: subdirectories in upper case, then files in lower case.
  std::array<Name, kNameSlots> verz{};
  std::array<Name, kNameSlots> datei{};
  int16_t merkver_zae = -1;  // last index in verz, -1 when empty
  int16_t merkdat_zae = -1;  // last index in datei, -1 when empty

  int16_t zaehler = 0;  // selected entry
  int16_t oben = 0;     // entry on row 0
  int16_t zeile = 0;    // row of the selection bar; zaehler == oben + zeile
  uint8_t zus = kNothing;
  uint8_t zus1 = 0;

  model::FixedString<80> rest1;  // rest as it was on entry
  // Directory shown: "C:\" or "C:\LIEDER". It grows with the host's current directory,
  // which can be deeper than DOS allows, so that the limit takes off one name at a time.
  std::string path;
  model::FixedString<100> p_such;  // search pattern
  model::FixedString<100> pfad;    // full path of the selected entry
  model::FixedString<20> lau;      // current drive letter
  model::FixedString<20> lauf;     // lau and ":"
  // Set by the too-many screen of a drive's root: the next listing of it shows only its
  // first entries, so that another drive, a directory or ESC can still be chosen there.
  bool root_cut = false;

  int entry_count() const { return merkver_zae + merkdat_zae + 2; }
  bool is_directory(int k) const { return k <= merkver_zae; }
  const char* entry(int k) const {
    return is_directory(k) ? verz[k].data() : datei[k - merkver_zae - 1].data();
  }
  bool zu_viele() const { return merkdat_zae >= kZuViele || merkver_zae >= kZuViele; }
  // Keeps the first kZuViele entries of the list, directories first.
  void keep_first_entries() {
    if (merkver_zae >= kZuViele - 1) {
      merkver_zae = kZuViele - 1;
      merkdat_zae = -1;
    } else if (merkver_zae + merkdat_zae + 2 > kZuViele) {
      merkdat_zae = static_cast<int16_t>(kZuViele - merkver_zae - 2);
    }
  }
};

// Screens and panels (browser_screen.cpp).
void path_line_clear();
void path_line_write(const Browser& b);
void list_frame();
void hint_panel();
void first_page_window();
void first_page(const Browser& b);
void list_row(int row, const char* name, bool bar);
void drive_box(const Browser& b);
void action_panel(Browser& b);
void wrong_file_screen(const char* name);
void too_many_screen(const char* root);
void path_too_long_screen(const char* path);

// Directory scans (listing.cpp).
void build_p_such(Browser& b);
void file_scan(Browser& b);
void directory_scan(Browser& b);

// Drives and directories (navigation.cpp).
void start_step(Browser& b);
bool path_limit(Browser& b);  // true when it shortened the path: then the start step follows
void change_dir(Browser& b);  // to path, or to its nearest parent that still exists
void enter(Browser& b);
void go_up(Browser& b);
Step drive_change(Browser& b, char letter);
void root_reset(Browser& b);

}  // namespace browser
