// The emergency copies' folder at the start and on the program's own ways out: where it
// is, the copies a killed process left hidden, and how many copies stay.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/emergency_copy.h"
#include "platform/disk/emergency_copy_state.h"

#ifdef __EMSCRIPTEN__
#include "platform/disk/web_storage.h"
#endif

namespace platform {
namespace fs = std::filesystem;
using namespace emergency;

namespace {

void copy_text(char* to, size_t size, const std::string& from) {
  std::strncpy(to, from.c_str(), size - 1);
  to[size - 1] = '\0';
}

// The number of a copy's name (PREFIXnnnnn.EXT, the letters in any case), or nothing.
std::optional<unsigned> copy_number(std::string_view name) {
  const std::string_view prefix = state().prefix, extension = state().extension;
  if (name.size() != prefix.size() + 5 + extension.size()) return std::nullopt;
  const auto same = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) ==
             std::toupper(static_cast<unsigned char>(y));
    });
  };
  if (!same(name.substr(0, prefix.size()), prefix) ||
      !same(name.substr(name.size() - extension.size()), extension))
    return std::nullopt;
  unsigned n = 0;
  for (const char c : name.substr(prefix.size(), 5)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n == 0) return std::nullopt;
  return n;
}

struct Copy {
  unsigned number;
  fs::path path;
};

std::vector<Copy> copies_in_folder() {
  std::vector<Copy> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state().folder, ec)) {
    const auto n = copy_number(e.path().filename().string());
    if (n && e.is_regular_file(ec)) found.push_back({*n, e.path()});
  }
  std::sort(found.begin(), found.end(),
            [](const Copy& a, const Copy& b) { return a.number < b.number; });
  return found;
}

std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Only the latest copies stay; the latest is remembered with its bytes.
void keep_latest() {
  const auto copies = copies_in_folder();
  const size_t keep = static_cast<size_t>(kEmergencyCopiesKept);
  std::error_code ec;
  for (size_t i = 0; i + keep < copies.size(); ++i) fs::remove(copies[i].path, ec);
  if (copies.empty()) return;
  const auto bytes = bytes_of(copies.back().path);
  remember_latest(copies.back().number, bytes.data(), bytes.size());
}

// The pid in a hidden copy's name (".PREFIX-pid", whole, or ".PREFIX-pid.part").
std::optional<long> leftover_pid(std::string_view name, bool& whole) {
  const std::string start = std::string(".") + state().prefix + "-";
  if (name.substr(0, start.size()) != start) return std::nullopt;
  name.remove_prefix(start.size());
  constexpr std::string_view kPart = ".part";
  whole = !name.ends_with(kPart);
  if (!whole) name.remove_suffix(kPart.size());
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(std::string(name));
}

// What a process killed outright (SIGKILL, the machine down) left: a copy written whole gets
// its number, one cut short is removed. A living process's hidden file is its own.
void take_up_leftovers() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state().folder, ec)) {
    bool whole = false;
    const auto pid = leftover_pid(e.path().filename().string(), whole);
    if (!pid || *pid == getpid() || !e.is_regular_file(ec)) continue;
    if (kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    if (whole) {
      const auto bytes = bytes_of(e.path());
      const unsigned n = place_copy(e.path().c_str());
      if (n > 0) remember_latest(n, bytes.data(), bytes.size());
      state().failure = Failure::none;  // nothing of this run failed
    }
    fs::remove(e.path(), ec);
  }
}

}  // namespace

void emergency_copy_setup(const std::string& app, const std::string& prefix,
                          const std::string& extension, const EmergencyCopyTexts& texts) {
  std::string folder;
  const char* xdg_state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg_state != nullptr && xdg_state[0] == '/')
    folder = std::string(xdg_state) + "/" + app;
  else if (home != nullptr && home[0] == '/')
    folder = std::string(home) + "/.local/state/" + app;
  if (folder.size() + 32 >= kMaxPath) folder.clear();
  std::string shown = folder;
  if (home != nullptr && home[0] == '/' && shown.rfind(std::string(home) + "/", 0) == 0)
    shown = std::string("~").append(shown, std::strlen(home));
  State& s = state();
  s = State{};
  copy_text(s.shown_folder, sizeof s.shown_folder, shown);
  copy_text(s.folder, sizeof s.folder, folder);
  copy_text(s.prefix, sizeof s.prefix, prefix);
  copy_text(s.extension, sizeof s.extension, extension);
  copy_text(s.kept, sizeof s.kept, texts.kept);
  copy_text(s.failed, sizeof s.failed, texts.failed);
  copy_text(s.remedy, sizeof s.remedy, texts.remedy);
  copy_text(s.no_home, sizeof s.no_home, texts.no_home);
  if (folder.empty()) return;
  keep_latest();
  take_up_leftovers();
}

std::string emergency_copy_folder() { return state().folder; }

const char* emergency_copy_keep() {
#ifdef __EMSCRIPTEN__
  dos::disk::keep_unsaved_melody_in_page();  // the page holds the published bytes too
  return nullptr;
#else
  const char* written = emergency_copy_write();
  if (written) keep_latest();
  return written;
#endif
}

int emergency_copy_hold(std::span<const uint8_t> bytes) {
  State& s = state();
  if (s.folder[0] == '\0' || bytes.empty()) return -1;
  if (s.latest_known &&
      std::equal(bytes.begin(), bytes.end(), s.latest_bytes, s.latest_bytes + s.latest_size) &&
      fs::exists(copy_path(s.latest).text))
    return 0;
  const Failure failure_before = s.failure;
  sigset_t before{};
  lock_writers(before);
  Path whole;
  unsigned number = 0;
  if (make_folder() && write_whole(bytes.data(), bytes.size(), whole)) {
    number = place_copy(whole.text);
    ::unlink(whole.text);
  }
  if (number > 0) remember_latest(number, bytes.data(), bytes.size());
  unlock_writers(before);
  s.failure = failure_before;  // said by whoever holds it, not after the end
  return number > 0 ? static_cast<int>(number) : -1;
}

void emergency_copy_release(int number) {
  if (number <= 0) return;
  ::unlink(copy_path(static_cast<unsigned>(number)).text);
  if (state().latest == static_cast<unsigned>(number)) state().latest_known = false;
}

int emergency_copies_held() {
  return state().folder[0] == '\0' ? 0 : static_cast<int>(copies_in_folder().size());
}

}  // namespace platform
