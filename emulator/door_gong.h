// The door gong as the PC sees it on the null-modem cable: a small engine that knows only
// the wire (bytes, its CTS grant to the PC, the PC's RTS) and time in microseconds. It
// keeps 32 melodies; its five switches choose the slot that a store block replaces and
// that a read request or a store answers with.
//
// Wire protocol of the gong:
//   store block   AA 55 03 tempo (note length)... FF 1F   keeps tempo and lines in the
//                 chosen slot, then answers with the slot: tempo (note length)... FF 1F
//   read request  AA 55 03 C0                              answers with the slot
// The gong answers one request at a time: a store block or read request that completes
// while an answer is still going out is carried out (a store block is kept) but not
// answered, so no more than one answer ever waits to be sent.
// A byte that does not fit the header starts the search for AA anew. A block with more
// than kMaxLines lines before its FF is dropped without an answer, and so is a block (or
// header) that pauses longer than block_gap_us: the PC gave up on it.
//
// Attaching the engine to a line (the host owns transmitter timing and modem lines):
//   - each complete byte from the PC:           gong.on_byte(byte, t_us)
//   - the PC's CTS input (the gong's RTS out):  gong.cts_for_pc(t_us), asked whenever it
//                                               may matter (it changes at next_event_us)
//   - when the gong's transmitter is idle:      gong.next_byte(t_us, pc_rts_on) gives the
//                                               byte to start now, or nothing; the gong
//                                               starts a byte only while the PC's RTS is on
//   - wake-ups:                                 gong.next_event_us(t_us), the first moment
//                                               after t_us at which CTS or next_byte may
//                                               change on their own; kForever when none
// The simulated 8250 line (platform/serial/sim_line) drives it in-process on the
// program's clock; GongHost (platform/serial/gong_host) drives it on a real or
// pseudo terminal for a program.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace gong_emu {

inline constexpr int kSlots = 32;
inline constexpr size_t kMaxLines = 254;      // what a store block of the editor can carry
inline constexpr size_t kMaxOverlong = 4096;  // far more than any receiver takes
inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

struct Line {
  uint8_t note = 0;
  uint8_t length = 0;
  bool operator==(const Line&) const = default;
};

struct Melody {
  uint8_t tempo = 16;
  std::vector<Line> lines;
  bool operator==(const Melody&) const = default;
};

// The melody every slot holds from the factory: a two-tone chime.
Melody factory_melody();

// Ways to misbehave, all off by default. They change only what the gong does on the
// wire; the slot always keeps what was stored. Applied to every answer in this order:
// no_line, line_change, tempo, out_of_range, overlong_bytes, then set_bytes.
struct Misbehaviour {
  bool withhold_cts = false;     // never grants the PC a byte: CTS stays off
  bool never_answer = false;     // stores, but sends nothing back
  int line_change = 0;           // -1: the answer lacks the last line; +1: the last line twice
  std::optional<uint8_t> tempo;  // answer with this tempo instead of the stored one
  bool no_line = false;          // answer only tempo, FF, 1F
  bool out_of_range = false;     // every note + 37 (above 36), every length + 10 (above 9)
  // Overlong answer: this many bytes of tempo and lines (repeated as needed) and never an
  // FF; then silence. 0 = off; at most kMaxOverlong.
  size_t overlong_bytes = 0;
  // Answer bytes replaced by position (0 = tempo, 1 + 2i = note of line i, 2 + 2i = its
  // length). One entry changes one byte; {0, 0xFF} puts FF in the tempo position,
  // {2, 0xFF} in the first length position; {2, 0x29} a length with high bits.
  // Positions past the end of the answer are ignored.
  std::vector<std::pair<size_t, uint8_t>> set_bytes;
};

// The latest bytes of one direction of the wire, and how many came in all: at least the
// last kKeep of them and at most twice as many, so that a flood of bytes costs bounded
// memory and dropping the oldest costs little per byte.
class ByteLog {
 public:
  static constexpr size_t kKeep = size_t{16} * 1024;
  void push(uint8_t byte);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t total() const { return dropped_ + bytes_.size(); }
  uint64_t dropped() const { return dropped_; }  // the oldest bytes, no longer kept

 private:
  std::vector<uint8_t> bytes_;
  uint64_t dropped_ = 0;
};

struct Config {
  uint8_t switches = 0;              // slot = switches & 0x1F (switch 1 is bit 0)
  int64_t byte_busy_us = 500;        // CTS off this long after each received byte
  int64_t answer_delay_us = 20'000;  // last byte of a block or request to the answer
  int64_t block_gap_us = 1'000'000;  // a longer pause inside a block abandons it
  Misbehaviour misbehave;
};

class DoorGong {
 public:
  explicit DoorGong(Config config = {});

  // The wire.
  void on_byte(uint8_t byte, int64_t t_us);
  bool cts_for_pc(int64_t t_us) const;
  std::optional<uint8_t> next_byte(int64_t t_us, bool pc_rts_on);
  int64_t next_event_us(int64_t after_us) const;

  // Settings, changeable at any time (they take effect with the next request).
  Config& config() { return config_; }
  void set_switches(uint8_t switches) { config_.switches = switches; }
  int slot_index() const { return config_.switches & 0x1F; }

  // Inspection.
  const Melody& slot(int index) const { return slots_.at(static_cast<size_t>(index)); }
  void set_slot(int index, Melody m) { slots_.at(static_cast<size_t>(index)) = std::move(m); }
  // The bytes from the PC and the bytes put on the line, the latest of them (ByteLog).
  const std::vector<uint8_t>& received() const { return received_.bytes(); }
  const std::vector<uint8_t>& sent() const { return sent_.bytes(); }
  const ByteLog& received_log() const { return received_; }
  const ByteLog& sent_log() const { return sent_; }
  int blocks_stored() const { return blocks_stored_; }
  int requests_answered() const { return requests_answered_; }
  bool answer_pending() const { return !outgoing_.empty(); }
  size_t answer_bytes_pending() const { return outgoing_.size(); }

  // The bytes the gong sends for a melody, with the configured misbehaviour.
  std::vector<uint8_t> answer_for(const Melody& m) const;

 private:
  enum class Expect { aa, x55, x03, tempo_or_request, note, length, end_byte };
  void hunt(uint8_t byte);
  void complete_store(int64_t t_us);
  void queue_answer(int64_t t_us);

  Config config_;
  std::array<Melody, kSlots> slots_;
  Expect expect_ = Expect::aa;
  Melody incoming_;
  uint8_t pending_note_ = 0;
  std::deque<uint8_t> outgoing_;
  int64_t answer_at_us_ = 0;
  int64_t cts_off_until_us_ = 0;
  int64_t last_byte_us_ = 0;
  ByteLog received_, sent_;
  int blocks_stored_ = 0;
  int requests_answered_ = 0;
};

}  // namespace gong_emu
