// The simulated line: the PC's UART on a null-modem cable to the door-gong emulator.
// The cable crosses RTS to CTS (and DTR to DSR and DCD) in both directions; each byte
// spends one character time on the wire at the rate the PC programmed. The gong works
// at 300 baud 8N1 only: what the PC sends at another rate or format the gong does not
// understand, and what the gong sends then arrives as 0x00 with a framing error.
// Time is the program's clock; with the virtual clock the line is one of its event
// sources, so an exchange at 300 baud runs in no real time.
#pragma once
#include <optional>

#include "emulator/door_gong.h"
#include "platform/clock/clock.h"
#include "platform/serial/serial_line.h"

namespace sim {

using platform::Clock;
using platform::kForever;
using platform::serial::Await;
using platform::serial::SerialLine;
using platform::serial::WaitHint;
namespace modem = platform::serial::modem;

inline constexpr uint16_t kGongDivisor = platform::serial::kDivisor300Baud;
inline constexpr uint8_t kGongFormat = platform::serial::kFormat8N1;

class SimLine final : public SerialLine {
 public:
  SimLine(Clock& clock, gong_emu::Config config);
  ~SimLine() override;
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  void set_line(uint16_t divisor, uint8_t format) override;
  void set_modem_control(uint8_t mcr) override;
  uint8_t modem_lines() override;
  bool rx_ready() override;
  uint8_t rx_take() override;
  uint8_t take_errors() override;
  bool tx_holding_empty() override;
  bool tx_empty() override;
  void tx_put(uint8_t byte) override;
  WaitHint wait_hint(Await what) override;

  gong_emu::DoorGong& gong() { return gong_; }
  bool pc_rts() const { return mcr_ & modem::rts_out; }
  // The next moment at which something happens on the line; kForever when nothing will.
  int64_t next_event_us() const;
  // Brings the line up to time t: bytes finish, the gong reacts, the next bytes start.
  void advance_to(int64_t t_us);

 private:
  struct OnWire {
    uint8_t byte = 0;
    int64_t done_us = kForever;
  };
  bool rates_match() const { return divisor_ == kGongDivisor && format_ == kGongFormat; }
  void sync();
  void pc_byte_done(int64_t t_us);
  void gong_byte_done();
  void start_gong_byte(int64_t t_us);

  Clock& clock_;
  int source_id_ = 0;
  gong_emu::DoorGong gong_;
  int64_t now_us_ = 0;
  uint16_t divisor_ = 0;
  uint8_t format_ = 0;
  uint8_t mcr_ = 0;
  // The PC's transmitter: holding register and shift register.
  std::optional<uint8_t> holding_;
  std::optional<OnWire> pc_shift_;
  // The gong's transmitter and the PC's receiver.
  std::optional<OnWire> gong_shift_;
  std::optional<uint8_t> rbr_;
  uint8_t errors_ = 0;
  uint64_t events_ = 0, events_at_last_wait_ = 0;  // events that advance_to went through
};

}  // namespace sim
