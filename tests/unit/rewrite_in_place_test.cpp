// A melody file saved where it stands (its directory takes no new file), the program killed
// outright after each step of the rewrite: the file is never empty, and the old melody or
// the new one always loads, from the file or from the copy kept in the copies' folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/emergency_copy.h"
#include "files/melody_file.h"
#include "platform/disk/disk.h"
#include "platform/disk/rewrite_in_place.h"
#include "support/temp_drives.h"

namespace {
namespace fs = std::filesystem;
using dos::disk::InPlaceStep;
using Bytes = std::vector<uint8_t>;

// Three lines, and one line: a shorter new melody leaves an old tail until the cut.
const Bytes kThreeLines = {0, 0, 2, 0, 16, 0, 19, 20, 21, 5, 5, 5};
const Bytes kOneLine = {0, 0, 0, 0, 10, 0, 12, 3};

InPlaceStep g_stop_at{};
void stop_here(InPlaceStep s) {
  if (s == g_stop_at) raise(SIGKILL);
}

// The save of `now` over `before` in a child, killed at `stop` (or finishing).
void save_in_child(std::optional<InPlaceStep> stop, const Bytes& now) {
  const pid_t pid = fork();
  if (pid == 0) {
    files::emergency_copy_prepare();
    if (stop) {
      g_stop_at = *stop;
      dos::disk::set_in_place_step_hook(stop_here);
    }
    const int h = dos::create_replacement("C:\\LIED.LID");
    if (h < 0) _exit(2);
    for (const uint8_t b : now) dos::write(h, &b, 1);  // in pieces, as the save writes it
    _exit(dos::close(h) == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (stop)
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  else
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

std::vector<Bytes> kept_copies(const fs::path& folder) {
  std::vector<Bytes> copies;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::ifstream in(e.path(), std::ios::binary);
    copies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return copies;
}

}  // namespace

TEST(RewriteInPlace, AStopAtEveryStepLeavesTheOldOrTheNewMelodyNeverAnEmptyFile) {
  const struct {
    std::optional<InPlaceStep> stop;
    Bytes before, now;
    bool file_is_new;  // else the file does not load, and the copy holds the old melody
    bool copy_kept;
  } cases[] = {
      {InPlaceStep::kept, kThreeLines, kOneLine, false, true},
      {InPlaceStep::written, kThreeLines, kOneLine, false, true},
      {InPlaceStep::flushed, kThreeLines, kOneLine, false, true},
      {InPlaceStep::cut, kThreeLines, kOneLine, true, true},
      {std::nullopt, kThreeLines, kOneLine, true, false},
      {InPlaceStep::written, kOneLine, kThreeLines, true, true},  // longer: new at once
      {std::nullopt, kOneLine, kThreeLines, true, false},
  };
  for (const auto& c : cases) {
    const std::string what = (c.stop ? std::to_string(static_cast<int>(*c.stop)) : "none") +
                             (c.before.size() > c.now.size() ? " shorter" : " longer");
    testing_support::TempDrives d;
    const fs::path state = fs::path(d.root()).parent_path() / "state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    d.write_file("LIED.LID", c.before);
    d.set_mode("", 0555);  // no new file beside it: rewritten where it stands
    save_in_child(c.stop, c.now);
    d.set_mode("", 0755);

    const Bytes file = d.read_file("LIED.LID");
    EXPECT_FALSE(file.empty()) << what;
    const bool file_is_old = file == c.before, file_is_new = file == c.now;
    EXPECT_EQ(file_is_new, c.file_is_new) << what;
    if (!file_is_new && !file_is_old) {
      // The new bytes and the old tail: refused as a melody, the old one kept beside.
      EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(c.now.size())), c.now) << what;
      EXPECT_FALSE(files::melody_from_image(file).has_value()) << what;
    }
    const auto copies = kept_copies(state / "tuergong");
    EXPECT_EQ(copies, c.copy_kept ? std::vector<Bytes>{c.before} : std::vector<Bytes>{}) << what;
    if (c.copy_kept) {
      EXPECT_TRUE(files::melody_from_image(copies.front()).has_value()) << what;
    }
    unsetenv("XDG_STATE_HOME");
  }
}
