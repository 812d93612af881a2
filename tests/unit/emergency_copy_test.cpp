// A signal that ends the program while the melody differs from what was last saved or
// loaded (the terminal window closed, an ssh link dropped, kill) leaves a copy of it in
// the state folder, written before the terminal is restored and named on the terminal.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// What a child does to its disk before the program starts and once it has started.
struct Disk {
  std::function<void()> before_start = [] {};
  std::function<void()> after_start = [] {};
};

// The child: stderr on the terminal, the handlers installed, the edits, the signal.
[[noreturn]] void run_child(int tty, Edit what, int sig, const Disk& disk) {
  dup2(tty, STDERR_FILENO);
  disk.before_start();
  files::emergency_copy_prepare();
  disk.after_start();
  platform::terminal_signals_install(tty, "<reset>");
  edit(what);
  raise(sig);
  _exit(0);
}

struct Ending {
  int status = 0;
  std::string terminal;  // what the child left on the terminal
};

Ending run(const fs::path& state, Edit what, int sig, const Disk& disk = {}) {
  testing_support::PtyPair pty;
  const int tty = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(tty, 0);
  if (!state.empty()) setenv("XDG_STATE_HOME", state.c_str(), 1);  // else HOME's folder
  Ending r;
  const pid_t pid = fork();
  if (pid == 0) run_child(tty, what, sig, disk);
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
  ASSERT_TRUE(e.wait_for("-Programm beenden"));  // the editor screen's last text: all drawn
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

// A copy that cannot be written is no silent loss: the program still ends by the hang-up
// (status 129 in a shell), and one line after the terminal's reset says why and what keeps
// the melody next time. A read-only and a full disk are tmpfs mounts in a mount namespace of
// the child's own, where it may make them.
TEST(EmergencyCopy, ACopyThatCannotBeWrittenIsSaidWithItsReason) {
  Folder f;
  fs::create_directories(f.root);
  const fs::path file = f.root / "a-file";
  std::ofstream(file) << "x";
  const fs::path state = f.root / "state";
  const auto mount_tmpfs = [state](unsigned long flags, const char* options) {
    return [state, flags, options] {
      fs::create_directories(state);
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", state.c_str(), "tmpfs", flags, options) != 0)
        _exit(77);  // no right to mount here
    };
  };
  const auto fill = [state] {
    fs::create_directories(state / "tuergong");
    std::ofstream out(state / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && out; ++i) out << block << std::flush;
  };
  const auto take_every_name = [&f] {
    fs::create_directories(f.copies());
    for (int n = 1; n <= 99999; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "RET%05d.LID", n);
      ::close(::open((f.copies() / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
  };

  const std::string folder = (state / "tuergong").string();
  const struct {
    const char* what;
    fs::path state;
    Disk disk;
    std::string why;
  } cases[] = {
      {"the state folder is a file",
       file,
       {},
       (file / "tuergong").string() + ": ein Teil des Pfads ist kein Ordner"},
      {"read-only",
       state,
       {mount_tmpfs(MS_RDONLY, "size=64k")},
       folder + ": das Dateisystem ist schreibgeschützt"},
      {"full", state, {mount_tmpfs(0, "size=16k"), fill}, folder + ": der Datenträger ist voll"},
      {"every name taken",
       state,
       {mount_tmpfs(0, "size=1m,nr_inodes=120k"), take_every_name},
       folder + ": alle Namen von RET00001.LID bis RET99999.LID sind vergeben"},
  };
  for (const auto& c : cases) {
    const Ending r = run(c.state, Edit::line_added, SIGHUP, c.disk);
    if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 77) {
      std::printf("skipped (%s): no right to mount a tmpfs\n", c.what);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGHUP) << c.what << " " << r.status;
    EXPECT_EQ(r.terminal,
              "<reset>tuergong: Melodie verloren, keine Notkopie in " + c.why +
                  " (nächstes Mal vorher mit F3 speichern oder XDG_STATE_HOME auf einen "
                  "beschreibbaren Ordner setzen)\n")
        << c.what;
    fs::remove_all(f.root / "state");
  }
  // Neither variable names a folder.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("HOME");
  const Ending r = run({}, Edit::line_added, SIGTERM);
  setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGTERM) << r.status;
  EXPECT_NE(r.terminal.find("keine Notkopie in weder XDG_STATE_HOME"), std::string::npos)
      << r.terminal;
}

// At the start the folder is tidied: what a process killed outright left hidden is taken up
// (a whole copy gets the next number, a cut one goes, a living process's stays), only the
// latest copies stay, and bytes the same as the latest copy's are not copied again.
TEST(EmergencyCopy, TheStartTakesUpLeftoversKeepsTheLatestAndNoCopyRepeatsTheLast) {
  Folder f;
  fs::create_directories(f.copies());
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead);
  for (int n = 1; n <= 105; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RET%05d.LID", n);
    std::ofstream(f.copies() / name) << "copy " << n;
  }
  std::ofstream(f.copies() / (".RET-" + d)) << "whole";
  std::ofstream(f.copies() / (".RET-" + d + ".part")) << "cut";
  std::ofstream(f.copies() / ".RET-1") << "of a living process";
  setenv("XDG_STATE_HOME", (f.root / "state").c_str(), 1);
  files::emergency_copy_prepare();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f.copies())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 102u);
  EXPECT_EQ(names.front(), ".RET-1");
  EXPECT_EQ(names[1], "RET00006.LID");
  EXPECT_EQ(names.back(), "RET00106.LID");
  EXPECT_EQ(text_of(bytes_of(f.copies() / "RET00106.LID")), "whole");

  const std::string whole = "whole";
  platform::emergency_copy_publish(
      std::span(reinterpret_cast<const uint8_t*>(whole.data()), whole.size()));
  EXPECT_STREQ(platform::emergency_copy_write(), (f.copies() / "RET00106.LID").c_str())
      << "the same bytes";
  const std::string other = "other";
  platform::emergency_copy_publish(
      std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size()));
  EXPECT_STREQ(platform::emergency_copy_write(), (f.copies() / "RET00107.LID").c_str());
  EXPECT_EQ(text_of(bytes_of(f.copies() / "RET00107.LID")), "other");
  platform::emergency_copy_publish(
      std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size()));
  EXPECT_STREQ(platform::emergency_copy_keep(), (f.copies() / "RET00107.LID").c_str());
  EXPECT_FALSE(fs::exists(f.copies() / "RET00108.LID"));
  unsetenv("XDG_STATE_HOME");
}
