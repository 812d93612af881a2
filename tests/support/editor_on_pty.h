// The built editor on a pseudo-terminal of the test's own, 80 x 25, sound and serial
// ports off; the test is the terminal: it reads what the editor sends and types.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Variables set for the editor on top of those above: name, value.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct EditorOnPty {
  // keyboard_tty: a terminal device to read the keys from instead (opened as stdin, not
  // as the controlling terminal); empty: the pseudo-terminal's own.
  explicit EditorOnPty(const Environment& extra_env = {}, const std::string& keyboard_tty = "");
  ~EditorOnPty();
  EditorOnPty(const EditorOnPty&) = delete;
  EditorOnPty& operator=(const EditorOnPty&) = delete;

  // Reads until the output holds `text` after position `from` (true), or up to 5 s.
  bool wait_for(const std::string& text, size_t from = 0);
  void send(const std::string& bytes);
  // The exit status once the editor has ended (within 5 s), all it sent read.
  int ended();

  pid_t pid = -1;
  int fd = -1;
  std::string state_home;  // the editor's XDG_STATE_HOME, a folder of its own unless given
  std::string out;         // all it has sent so far
};

}  // namespace testing_support
