// A signal that ends the program while the melody differs from what was last saved or
// loaded (the terminal window closed, an ssh link dropped, kill) leaves a copy of it in
// the state folder, written before the terminal is restored and named on the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/emergency_copy.h"
#include "files/melody_file.h"
#include "model/store.h"
#include "platform/console/terminal_signals.h"
#include "platform/disk/emergency_copy.h"
#include "support/editor_on_pty.h"
#include "support/melody.h"
#include "support/serial_support.h"

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string text_of(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// What the program does up to the signal: the melody it started with or loaded, then
// what the user did to it; the copy prepared after each change, as the main loop does.
enum class Edit { none, line_added, only_moved, added_then_saved };

void edit(Edit what) {
  testing_support::store_melody({{19, 5}, {12, 3}});
  model::z = 0;
  model::melody_settled();
  switch (what) {
    case Edit::none:
      break;
    case Edit::line_added:
      testing_support::store_melody({{19, 5}, {12, 3}, {0, 4}}, 20);
      model::z = 2;
      break;
    case Edit::only_moved:
      model::z = 1;
      break;
    case Edit::added_then_saved:
      testing_support::store_melody({{19, 5}, {12, 3}, {0, 4}}, 20);
      files::melody_maybe_changed();
      model::melody_settled();
      break;
  }
  files::melody_maybe_changed();
}

// The child: stderr on the terminal, the handlers installed, the edits, the signal.
[[noreturn]] void run_child(int tty, Edit what, int sig) {
  dup2(tty, STDERR_FILENO);
  files::emergency_copy_prepare();
  platform::terminal_signals_install(tty, "<reset>");
  edit(what);
  raise(sig);
  _exit(0);
}

struct Ending {
  int status = 0;
  std::string terminal;  // what the child left on the terminal
};

Ending run(const fs::path& state, Edit what, int sig) {
  testing_support::PtyPair pty;
  const int tty = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(tty, 0);
  if (!state.empty()) setenv("XDG_STATE_HOME", state.c_str(), 1);  // else HOME's folder
  Ending r;
  const pid_t pid = fork();
  if (pid == 0) run_child(tty, what, sig);
  waitpid(pid, &r.status, 0);
  close(tty);
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  char buf[512];
  for (ssize_t n; (n = read(pty.master, buf, sizeof buf)) > 0;) r.terminal.append(buf, n);
  unsetenv("XDG_STATE_HOME");
  return r;
}

struct Folder {
  fs::path root = fs::temp_directory_path() / ("emergency-" + std::to_string(getpid()));
  Folder() { fs::remove_all(root); }
  ~Folder() { fs::remove_all(root); }
  fs::path copies() const { return root / "state" / "tuergong"; }
};

}  // namespace

TEST(EmergencyCopy, EachClosingSignalWritesTheChangedMelodyByteExactBeforeTheTerminalIsBack) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    Folder f;
    const Ending r = run(f.root / "state", Edit::line_added, sig);
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig) << sig;
    edit(Edit::line_added);  // the same melody here, for its image
    EXPECT_EQ(bytes_of(f.copies() / "RET00001.LID"), files::melody_image()) << sig;
    EXPECT_EQ(fs::status(f.copies()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.copies()), {}), 1) << "a temporary left";
    // The reset comes first, then the line that names the copy.
    const std::string line =
        "tuergong: ungespeicherte Melodie in " + (f.copies() / "RET00001.LID").string() + "\n";
    EXPECT_EQ(r.terminal, "<reset>" + line) << sig;
  }
}

// The line fits a row of 80 columns in the usual case: the home folder is named "~".
TEST(EmergencyCopy, TheLineNamesTheFolderUnderHomeAsTilde) {
  Folder f;
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", f.root.c_str(), 1);
  const Ending r = run({}, Edit::line_added, SIGTERM);
  setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(fs::exists(f.root / ".local/state/tuergong/RET00001.LID"));
  EXPECT_EQ(r.terminal,
            "<reset>tuergong: ungespeicherte Melodie in ~/.local/state/tuergong/RET00001.LID\n");
}

TEST(EmergencyCopy, NeverReplacesAnEarlierCopy) {
  Folder f;
  fs::create_directories(f.copies());
  std::ofstream(f.copies() / "RET00001.LID") << "older";
  const Ending r = run(f.root / "state", Edit::line_added, SIGHUP);
  EXPECT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(text_of(bytes_of(f.copies() / "RET00001.LID")), "older");
  edit(Edit::line_added);
  EXPECT_EQ(bytes_of(f.copies() / "RET00002.LID"), files::melody_image());
  EXPECT_NE(r.terminal.find("RET00002.LID\n"), std::string::npos) << r.terminal;
}

TEST(EmergencyCopy, NoCopyOfASavedOrUnchangedMelodyNorForOtherSignals) {
  const struct {
    Edit what;
    int sig;
    const char* why;
  } cases[] = {
      {Edit::none, SIGHUP, "unchanged since loaded"},
      {Edit::only_moved, SIGTERM, "only the current line moved"},
      {Edit::added_then_saved, SIGHUP, "saved after the change"},
      {Edit::line_added, SIGINT, "Ctrl-C from outside is no closed terminal"},
  };
  for (const auto& c : cases) {
    Folder f;
    const Ending r = run(f.root / "state", c.what, c.sig);
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.sig) << c.why;
    EXPECT_FALSE(fs::exists(f.copies())) << c.why;
    EXPECT_EQ(r.terminal, "<reset>") << c.why;
  }
}

TEST(EmergencyCopy, FolderFromXdgStateHomeOrHome) {
  const struct {
    const char* state;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/s", "/h", "/s/tuergong"},
      {nullptr, "/h", "/h/.local/state/tuergong"},
      {"relative", "/h", "/h/.local/state/tuergong"},  // XDG: a relative path is ignored
      {"", "/h", "/h/.local/state/tuergong"},
      {nullptr, nullptr, ""},
  };
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    files::emergency_copy_prepare();
    EXPECT_EQ(platform::emergency_copy_folder(), c.folder) << (c.state ? c.state : "unset");
  }
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", home.c_str(), 1);
}

// The terminal's input ends without a signal (its keyboard side closed, while the
// program's controlling terminal stays): the program ends as for a lost terminal, and the
// changed melody is kept the same way.
TEST(EmergencyCopy, ALostTerminalWithoutASignalKeepsTheMelodyToo) {
  Folder f;
  testing_support::PtyPair keys;  // the keyboard: not the controlling terminal
  testing_support::EditorOnPty e(
      testing_support::Environment{{"XDG_STATE_HOME", (f.root / "state").string()}},
      keys.slave_path);
  ASSERT_TRUE(e.wait_for("(Leertaste / Space)"));
  keys.write_master({' '});
  ASSERT_TRUE(e.wait_for("Probieren Sie die Note Fis"));
  const size_t before = e.out.size();
  keys.write_master({'p'});  // the line becomes a pause
  ASSERT_TRUE(e.wait_for("Pause", before));
  close(keys.master);
  keys.master = -1;
  const int status = e.ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_TRUE(fs::exists(f.copies() / "RET00001.LID"));
  EXPECT_NE(e.out.find("ungespeicherte Melodie in " + (f.copies() / "RET00001.LID").string()),
            std::string::npos);
}
