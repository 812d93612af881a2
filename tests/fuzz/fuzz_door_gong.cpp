// The door-gong emulator against arbitrary wire bytes from the PC: the settings text up to
// the first newline, then the bytes. It must never keep more lines than a slot holds, and
// without misbehaviour every answer it sends ends with FF 1F; it holds at most one answer
// and sends all of it within the step budget.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "emulator/door_gong.h"
#include "emulator/gong_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nl = all.find('\n');
  const std::string_view options =
      nl == std::string_view::npos ? std::string_view{} : all.substr(0, nl);
  const std::string_view wire = nl == std::string_view::npos ? all : all.substr(nl + 1);

  gong_emu::Config config;
  gong_emu::apply_options(options, config);
  const bool well_behaved = options.empty();
  gong_emu::DoorGong gong(config);
  int64_t t = 0;
  // However many requests come, no more than one answer waits: the longest there is.
  const size_t longest_answer = std::max(gong_emu::kMaxOverlong, 2 * gong_emu::kMaxLines + 3);
  for (char c : wire) {
    t += 33'334;
    gong.on_byte(static_cast<uint8_t>(c), t);
    if (gong.answer_bytes_pending() > longest_answer) std::abort();
  }
  for (int guard = 0; guard < 100'000; ++guard) {
    if (gong.next_byte(t, true)) continue;
    const int64_t next = gong.next_event_us(t);
    if (next == gong_emu::kNever) break;
    t = next;
  }
  for (int i = 0; i < gong_emu::kSlots; ++i)
    if (gong.slot(i).lines.size() > gong_emu::kMaxLines) std::abort();
  const auto& sent = gong.sent();
  if (well_behaved && !sent.empty() &&
      (sent.size() < 3 || sent[sent.size() - 2] != 0xFF || sent.back() != 0x1F))
    std::abort();
  if (gong.answer_pending()) std::abort();
  return 0;
}
