/*
 * Stands in for serial hardware with a pseudo-terminal, a symbolic link as the device name, and
 * environment variables for the COM table. A PtyPair's slave_path can be the target given to
 * DeviceLink::plug.
 */
#include "support/serial_support.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/serial/com_ports.h"
#include "platform/serial/termios_line.h"

namespace testing_support {

PtyPair::PtyPair() {
  master = platform::serial::open_pty_master(slave_path);
  if (master < 0) throw std::runtime_error("no pty");
}

PtyPair::~PtyPair() { close(master); }

void PtyPair::write_master(const std::vector<uint8_t>& bytes) {
  if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("pty write");
}

std::vector<uint8_t> PtyPair::read_master(size_t n) {
  std::vector<uint8_t> got;
  // At most 200 rounds of 10 ms polling make up the two seconds. The result can be shorter than n
  // after that, or longer, as one read takes up to 256 bytes.
  for (int i = 0; i < 200 && got.size() < n; ++i) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    uint8_t buf[256];
    const ssize_t r = read(master, buf, sizeof buf);
    if (r > 0) got.insert(got.end(), buf, buf + r);
  }
  return got;
}

DeviceLink::DeviceLink() {
  char dir_template[] = "/tmp/tuergong-dev-XXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp");
  dir = dir_template;
  path = dir + "/ttyUSB0";
}

DeviceLink::~DeviceLink() { std::filesystem::remove_all(dir); }

void DeviceLink::plug(const std::string& target) {
  // Creating a link fails if the name exists, so the old one goes first; removing a missing one is
  // no error.
  pull();
  std::filesystem::create_symlink(target, path);
}

void DeviceLink::pull() { std::filesystem::remove(path); }

ComSettings::ComSettings(std::array<const char*, 4> values) {
  for (int n = 1; n <= 4; ++n)
    setenv(("TUERGONG_COM" + std::to_string(n)).c_str(), values[static_cast<size_t>(n - 1)], 1);
  platform::serial::close_com_ports();
}

ComSettings::~ComSettings() { platform::serial::close_com_ports(); }

}  // namespace testing_support
