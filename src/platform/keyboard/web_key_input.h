// The keys of the browser tab as terminal bytes: the page's terminal (xterm.js) reports
// each key press as one chunk of the bytes a terminal sends, which waits in the page until
// the program takes it. One chunk goes into a pipe per wake-up, where TerminalKeyboard
// reads it as it reads a terminal, stamped with the moment it was taken: a key is one
// chunk, so an ESC on its own is the ESC key at once, with no escape delay.
#pragma once

namespace platform {

class WebKeyInput {
 public:
  WebKeyInput();
  ~WebKeyInput();
  WebKeyInput(const WebKeyInput&) = delete;
  WebKeyInput& operator=(const WebKeyInput&) = delete;
  // The descriptor the keyboard reads.
  int read_fd() const { return fds_[0]; }
  // Moves the oldest chunk the page holds into the pipe, if there is one.
  void take_chunk();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace platform
