// Exchange time and CPU use of a store block over the simulated line on the real clock,
// through the UART operations and their waits, against the line's limit.
//   bench_sim_exchange [lines]     (default 20; 225 is the editor's longest melody, ~30 s)
// The CPU time shows that the waits block: a spinning loop would use the whole wall time.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/proc_stats.h"
#include "gong/uart.h"
#include "platform/clock/real_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/sound/recording_speaker.h"
#include "sim/sim_port.h"

namespace {

struct NoKeys final : platform::Keyboard {
  bool key_waiting() override { return false; }
  uint8_t read_key() override { return 27; }
};

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 20;
  platform::RealClock clock;
  NoKeys keys;
  platform::RecordingSpeaker speaker(clock);
  platform::Installation installed(clock, keys, speaker);
  constexpr uint16_t adr = 0x3F8;
  sim::SimPort port(adr);

  std::vector<uint8_t> block{0xAA, 0x55, 0x03, 16};
  for (int i = 0; i < lines; ++i) block.insert(block.end(), {static_cast<uint8_t>(1 + i % 36), 5});
  block.insert(block.end(), {0xFF, 0x1F});

  const double cpu0 = bench::own_cpu_seconds();
  const int64_t t0 = clock.now_us();
  if (gong::com_init(adr) != gong::kInitOk) return 1;
  for (uint8_t b : block) {
    while (!gong::tx_ready(adr)) gong::tx_wait(adr);
    gong::tx_put(adr, b);
  }
  size_t received = 0;
  bool end = false, done = false;
  while (!done) {
    while (!gong::rx_ready(adr)) gong::rx_wait(adr);
    gong::rts_off(adr);
    do {
      const uint8_t b = gong::rx_get(adr);
      ++received;
      if (end) done = true;
      end = b == 0xFF;
    } while (!done && gong::rx_ready(adr));
    if (!done) gong::rts_on(adr);
  }
  const double wall = static_cast<double>(clock.now_us() - t0) / 1e6;
  const double cpu = bench::own_cpu_seconds() - cpu0;
  const gong_emu::Config c;
  const double limit =
      static_cast<double>(block.size() + received) * 10.0 / 300.0 +
      static_cast<double>((block.size() - 1) * c.byte_busy_us + c.answer_delay_us) / 1e6;
  std::printf("%d lines: %zu bytes sent, %zu received\n", lines, block.size(), received);
  std::printf(
      "wall %.3f s, line limit %.3f s (10 bits per byte at 300 baud, gong pauses), cpu %.3f s "
      "(%.2f %%)\n",
      wall, limit, cpu, 100.0 * cpu / wall);
  return 0;
}
