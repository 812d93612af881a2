// Under an 8-bit locale (ISO-8859-1 here) the editor draws in the terminal's own character
// set: its letters as single bytes, box characters from the terminal's line-drawing set,
// never a byte of UTF-8, whose 0x80 to 0x9F are C1 controls to such a terminal (0x90
// would start a device control string and swallow what follows).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/editor_on_pty.h"

namespace {
namespace fs = std::filesystem;

// Bytes of the output that an 8-bit terminal takes as C1 controls.
size_t c1_controls(const std::string& s) {
  size_t n = 0;
  for (const char c : s)
    n += static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  return n;
}

}  // namespace

TEST(TerminalCharset, AnIso88591TerminalGetsItsOwnBytesAndItsLineDrawingSet) {
  const fs::path dir = fs::temp_directory_path() / ("latin1-" + std::to_string(getpid()));
  const std::string make = "localedef -i de_DE -f ISO-8859-1 " +
                           (dir / "de_DE.ISO-8859-1").string() + " >/dev/null 2>&1";
  fs::create_directories(dir);
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.ISO-8859-1";
  testing_support::EditorOnPty e(testing_support::Environment{
      {"LOCPATH", dir.string()}, {"LC_ALL", "de_DE.ISO-8859-1"}, {"TUERGONG_SOUND", "laut"}});
  ASSERT_TRUE(e.wait_for("(Leertaste / Space)"));
  e.send(" ");
  ASSERT_TRUE(e.wait_for("Ges.-Zeilenanzahl"));  // the editor screen, boxes and all
  const size_t editor_shown = e.out.size();
  e.send("\x1b");
  const int status = e.ended();
  fs::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(c1_controls(e.out), 0u);
  EXPECT_NE(e.out.find("\x1b(0"), std::string::npos) << "no line-drawing set for the boxes";
  EXPECT_NE(e.out.find("Probieren Sie die Note Fis"), std::string::npos);
  // The last screen left on the terminal and the note after it, in ISO-8859-1 as well.
  const std::string after = e.out.substr(editor_shown);
  EXPECT_NE(after.find("T\xfcrgong-Melodie-Editor"), std::string::npos);
  EXPECT_NE(after.find("n\xe4"
                       "chsten Melodie!"),
            std::string::npos);
  EXPECT_NE(after.find("tuergong: ohne Ton, TUERGONG_SOUND=laut"), std::string::npos);
}

// A UTF-8 locale, and the plain C locale, which says nothing of the terminal: UTF-8.
TEST(TerminalCharset, UnderUtf8AndTheCLocaleTheTerminalGetsUtf8) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    testing_support::EditorOnPty e(testing_support::Environment{{"LC_ALL", locale}});
    ASSERT_TRUE(e.wait_for("(Leertaste / Space)")) << locale;
    e.send("\x1b");
    e.ended();
    EXPECT_NE(e.out.find("T\xc3\xbcrgong-Melodie-Editor"), std::string::npos) << locale;
    EXPECT_EQ(e.out.find("\x1b(0"), std::string::npos) << locale;
  }
}
