#include "platform/sound/pc_speaker.h"
#include "platform/error_text.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/terminal_signals.h"
#include "platform/error_text.h"
#include "platform/host_files.h"

namespace platform {
namespace {

constexpr unsigned kPitHz = 1'193'182;  // the timer that drives the speaker on a PC

enum class Way { input_device, console };

bool send(int fd, Way way, unsigned hz) {
  if (way == Way::input_device) {
    input_event ev{};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = static_cast<int>(hz);
    return write(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
  }
  // The timer's divisor has 16 bits: below 19 Hz the speaker stays off.
  const unsigned divisor = hz >= 19 ? kPitHz / hz : 0;
  return ioctl(fd, KIOCSOUND, static_cast<unsigned long>(divisor)) == 0;
}

// The speaker in use, for the last-moment hook: however the program ends, the speaker
// must not go on sounding. write and ioctl are safe in a signal handler.
int g_fd = -1;
Way g_way = Way::input_device;
bool g_hook_installed = false;

void last_moment() {
  g_hook_installed = false;
  if (g_fd >= 0) send(g_fd, g_way, 0);
}

class PcSpeaker final : public Speaker {
 public:
  PcSpeaker(int fd, Way way, bool owns_fd) : fd_(fd), way_(way), owns_fd_(owns_fd) {
    g_fd = fd;
    g_way = way;
    if (!g_hook_installed) {
      add_last_moment_hook(last_moment);
      g_hook_installed = true;
    }
  }
  ~PcSpeaker() override { finish(); }
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  void tone(unsigned hz) override {
    if (fd_ >= 0) send(fd_, way_, hz);
  }
  void silence() override { tone(0); }
  void finish() override {
    if (fd_ < 0) return;
    send(fd_, way_, 0);
    if (g_fd == fd_) g_fd = -1;
    if (owns_fd_) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  Way way_;
  bool owns_fd_;
};

// Virtual consoles are tty0 to tty63: major 4 with minors below 64. The serial ports
// share that major from minor 64 on; they are never asked anything.
bool on_virtual_console(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (major(st.st_rdev) != 4 || minor(st.st_rdev) >= 64) return false;
  char keyboard_type = 0;
  return ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
}

}  // namespace

std::string find_pc_speaker_device(const std::string& root) {
  const std::string by_path = root + "/dev/input/by-path";
  for (const std::string& name : names_in(by_path))
    if (name.find("spkr") != std::string::npos)
      return std::string(by_path).append("/").append(name);
  const std::string input = root + "/sys/class/input";
  for (const std::string& name : names_in(input))
    if (name.rfind("event", 0) == 0 &&
        first_line(std::string(input).append("/").append(name).append("/device/name")) ==
            "PC Speaker")
      return std::string(root).append("/dev/input/").append(name);
  return {};
}

std::unique_ptr<Speaker> pc_speaker_on_input_device(int fd) {
  return std::make_unique<PcSpeaker>(fd, Way::input_device, true);
}

std::unique_ptr<Speaker> open_pc_speaker(std::string& why_not) {
  if (const std::string device = find_pc_speaker_device(""); !device.empty()) {
    const int fd = open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && send(fd, Way::input_device, 0)) return pc_speaker_on_input_device(fd);
    why_not = device + ": " + error_text(errno);
    if (fd >= 0) close(fd);
  } else {
    why_not = "kein Eingabegerät des PC-Lautsprechers";
  }
  if (on_virtual_console(STDIN_FILENO)) {
    if (send(STDIN_FILENO, Way::console, 0))
      return std::make_unique<PcSpeaker>(STDIN_FILENO, Way::console, false);
    why_not += "; Konsole: " + error_text(errno);
  }
  return nullptr;
}

}  // namespace platform
