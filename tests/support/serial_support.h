// Test helpers for serial ports: a pseudo-terminal pair that the test owns (never a real
// serial device), and the COM port settings of one test.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PtyPair {
  PtyPair();   // a fresh master, its slave unlocked and not opened
  ~PtyPair();  // closes the master
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  void write_master(const std::vector<uint8_t>& bytes);
  // Reads n bytes from the master, waiting up to two seconds for them.
  std::vector<uint8_t> read_master(size_t n);
  int master = -1;
  std::string slave_path;
};

// A device path that the test plugs in (points at a pty slave) and pulls out (removes),
// as the name of a USB adapter comes and goes; in a fresh temporary directory.
struct DeviceLink {
  DeviceLink();
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;
  void plug(const std::string& target);
  void pull();
  std::string dir;
  std::string path;  // <dir>/ttyUSB0
};

// TUERGONG_COM1 to TUERGONG_COM4 for one test, with the table read anew before and after.
struct ComSettings {
  explicit ComSettings(std::array<const char*, 4> values);
  ~ComSettings();
};

}  // namespace testing_support
