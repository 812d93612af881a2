#include "gong/gong_block.h"

#include <algorithm>

#include "model/store.h"

namespace gong {
using namespace model;

namespace {
constexpr uint8_t kLengthMask = 0x1F;
constexpr uint8_t kHighestNote = 36;
constexpr uint8_t kHighestLength = 9;
}  // namespace

void store_block(Buffer& txdat) {
  // The store never holds more than kZmaxLimit; the guard keeps the end-marker slot inside
  // the arrays even if some writer broke that rule.
  const int last = std::clamp<int>(zmax, 0, kZmaxLimit);
  txdat[0] = kStart1;
  txdat[1] = kStart2;
  txdat[2] = kStart3;
  txdat[3] = static_cast<uint8_t>(r_ges & 0xFF);
  no[last + 1] = kEndMarker;
  la[last + 1] = kEndMarker;
  int index = 4;
  for (int i = 0; i <= last + 1; ++i) {
    txdat[index++] = no[i];
    txdat[index++] = la[i] & kLengthMask;
    if (no[i] == kEndMarker) break;
  }
}

void read_request(Buffer& txdat) {
  txdat[0] = kStart1;
  txdat[1] = kStart2;
  txdat[2] = kStart3;
  txdat[3] = kReadMarker;
}

bool matches_block(const Buffer& rxdat, const Buffer& txdat) {
  bool after_end = false;
  for (int index = 0; index < kBufferSize; ++index) {
    if (rxdat[index] != txdat[index]) return false;
    if (after_end) return true;
    if (rxdat[index] == kEndMarker) after_end = true;
  }
  return false;  // no end within the buffers: nothing that was sent
}

bool answer_usable(std::span<const uint8_t> answer) {
  const size_t count = answer.size();
  if (count < 2 || !valid_tempo(answer[0])) return false;
  // Line i has its note at 1 + 2i and its length at 2 + 2i; the end marker stands in the
  // note position of slot i, which must be a slot of the store behind at least one line.
  for (size_t i = 0;; ++i) {
    const size_t note_pos = 1 + 2 * i, length_pos = 2 + 2 * i;
    if (length_pos >= count) return false;  // the answer ends inside a line
    if (answer[note_pos] == kEndMarker) {
      return i >= 1 && i <= static_cast<size_t>(kZmaxLimit) + 1 && length_pos + 1 == count;
    }
    if (answer[note_pos] > kHighestNote) return false;
    if (answer[length_pos] == kEndMarker) return false;  // first 0xFF in a length position
    if ((answer[length_pos] & kLengthMask) > kHighestLength) return false;
  }
}

void take_over(std::span<const uint8_t> answer) {
  r_ges = answer[0];
  for (size_t i = 0; i < static_cast<size_t>(kLineSlots) && 2 + 2 * i < answer.size(); ++i) {
    no[i] = answer[1 + 2 * i];
    la[i] = answer[2 + 2 * i] & kLengthMask;
    if (no[i] == kEndMarker) {
      zmax = static_cast<int16_t>(i - 1);
      z = zmax;
      return;
    }
  }
}

}  // namespace gong
