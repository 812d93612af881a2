/*
 * Turns the PC's bytes into stored melodies and timed answers, with no I/O or clock of its own:
 * the time comes in with the calls. on_byte drives a state machine; a finished store block and a
 * read request both end in queue_answer, which renders the chosen slot into outgoing_. next_byte
 * hands that queue out byte by byte, while cts_for_pc and next_event_us work from the time stamps
 * left behind.
 */
#include "emulator/door_gong.h"

#include <algorithm>

namespace gong_emu {
namespace {
constexpr uint8_t kStart1 = 0xAA, kStart2 = 0x55, kThird = 0x03, kRequest = 0xC0;
constexpr uint8_t kEnd = 0xFF, kEndSecond = 0x1F;
}  // namespace

void ByteLog::push(uint8_t byte) {
  // With 32768 bytes held, the next push drops the oldest 16384 and leaves 16385.
  if (bytes_.size() == 2 * kKeep) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + kKeep);
    dropped_ += kKeep;
  }
  bytes_.push_back(byte);
}

Melody factory_melody() { return Melody{16, {{29, 5}, {25, 3}}}; }  // E_h quarter, C_h half

DoorGong::DoorGong(Config config) : config_(std::move(config)) { slots_.fill(factory_melody()); }

void DoorGong::on_byte(uint8_t byte, int64_t t_us) {
  received_.push(byte);
  cts_off_until_us_ = t_us + config_.byte_busy_us;
  // Must run before last_byte_us_ is overwritten. The late byte is not lost: it is hunted as a
  // possible AA. A pause of exactly block_gap_us still continues the block.
  if (expect_ != Expect::aa && t_us - last_byte_us_ > config_.block_gap_us) expect_ = Expect::aa;
  last_byte_us_ = t_us;
  switch (expect_) {
    case Expect::aa:
    case Expect::x55:
    case Expect::x03:
      hunt(byte);
      return;
    case Expect::tempo_or_request:
      // C0 in the tempo position is a request, so a store block cannot carry tempo 192.
      if (byte == kRequest) {
        expect_ = Expect::aa;
        queue_answer(t_us);
        return;
      }
      incoming_ = Melody{byte, {}};
      expect_ = Expect::note;
      return;
    case Expect::note:
      if (byte == kEnd) {
        expect_ = Expect::end_byte;
        return;
      }
      pending_note_ = byte;
      expect_ = Expect::length;
      return;
    case Expect::length:
      incoming_.lines.push_back({pending_note_, byte});
      expect_ = incoming_.lines.size() > kMaxLines ? Expect::aa : Expect::note;
      return;
    case Expect::end_byte:
      expect_ = Expect::aa;
      complete_store(t_us);
      return;
  }
}

// The header AA 55 03; any byte that does not fit starts the search again (an AA may
// already be the start of the next header).
void DoorGong::hunt(uint8_t byte) {
  if (expect_ == Expect::x55 && byte == kStart2) {
    expect_ = Expect::x03;
  } else if (expect_ == Expect::x03 && byte == kThird) {
    expect_ = Expect::tempo_or_request;
  } else {
    expect_ = byte == kStart1 ? Expect::x55 : Expect::aa;
  }
}

void DoorGong::complete_store(int64_t t_us) {
  // The switches count as they stand when the block completes. Storing comes before queue_answer,
  // which reads the slot again.
  slots_[static_cast<size_t>(slot_index())] = incoming_;
  ++blocks_stored_;
  queue_answer(t_us);
}

void DoorGong::queue_answer(int64_t t_us) {
  if (config_.misbehave.never_answer || !outgoing_.empty()) return;
  // The answer is a snapshot: later changes to slot or switches do not alter it.
  const auto bytes = answer_for(slots_[static_cast<size_t>(slot_index())]);
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
  answer_at_us_ = t_us + config_.answer_delay_us;
  ++requests_answered_;
}

std::vector<uint8_t> DoorGong::answer_for(const Melody& stored) const {
  const Misbehaviour& mb = config_.misbehave;
  Melody m = stored;
  if (mb.no_line) m.lines.clear();
  if (mb.line_change < 0 && !m.lines.empty()) m.lines.pop_back();
  if (mb.line_change > 0 && !m.lines.empty()) m.lines.push_back(m.lines.back());
  if (mb.tempo) m.tempo = *mb.tempo;
  if (mb.out_of_range) {
    for (Line& l : m.lines) {
      // Sums wrap at 256; the factory's first line {29, 5} goes out as {66, 15}.
      l.note = static_cast<uint8_t>(l.note + 37);
      l.length = static_cast<uint8_t>(l.length + 10);
    }
  }

  std::vector<uint8_t> out{m.tempo};
  if (mb.overlong_bytes > 0) {
    // Lines over and over, never the end marker (a note that is FF becomes FE).
    const std::vector<Line> lines = m.lines.empty() ? std::vector<Line>{{1, 1}} : m.lines;
    // The total includes the tempo byte: 7 with the factory melody gives 16 29 5 25 3 29 5.
    const size_t total = std::min(mb.overlong_bytes, kMaxOverlong);
    for (size_t i = 0; out.size() < total; ++i) {
      const Line& l = lines[(i / 2) % lines.size()];
      const uint8_t b = (i % 2 == 0) ? l.note : l.length;
      out.push_back(b == kEnd ? 0xFE : b);
    }
  } else {
    for (const Line& l : m.lines) {
      out.push_back(l.note);
      out.push_back(l.length);
    }
    out.push_back(kEnd);
    out.push_back(kEndSecond);
  }
  for (const auto& [pos, value] : mb.set_bytes)
    if (pos < out.size()) out[pos] = value;
  return out;
}

bool DoorGong::cts_for_pc(int64_t t_us) const {
  return !config_.misbehave.withhold_cts && t_us >= cts_off_until_us_;
}

std::optional<uint8_t> DoorGong::next_byte(int64_t t_us, bool pc_rts_on) {
  // The delay holds back only the start of an answer; once it has passed, the PC's RTS alone paces
  // the rest.
  if (!pc_rts_on || outgoing_.empty() || t_us < answer_at_us_) return std::nullopt;
  const uint8_t b = outgoing_.front();
  outgoing_.pop_front();
  sent_.push(b);
  return b;
}

int64_t DoorGong::next_event_us(int64_t after_us) const {
  int64_t next = kNever;
  // Strictly later moments only, so a moment already reached cannot wake the caller again and
  // again.
  if (!config_.misbehave.withhold_cts && cts_off_until_us_ > after_us) next = cts_off_until_us_;
  if (!outgoing_.empty() && answer_at_us_ > after_us) next = std::min(next, answer_at_us_);
  return next;
}

}  // namespace gong_emu
