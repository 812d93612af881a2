// Time of the longest store and check (225 lines: 456 bytes out, 453 back) on the
// simulated null-modem line at 300 baud, in virtual time, against the line's limit of ten
// bit times per byte. Goal: every run ends with "ALLES OK" and takes at most 100 ms (three
// byte times) longer than the line limit plus the fixed waits: the program's 200 ms
// before sending, the gong's delay before its answer and its CTS pause after each byte it
// receives. Exits 1 when a run misses it. Run by hand: ./build/bench/bench_exchange
#include <chrono>
#include <cstdio>
#include <initializer_list>

#include "bench/esc_at_the_end.h"
#include "bench/longest_melody.h"
#include "emulator/door_gong.h"
#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/clock/virtual_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/sound/speaker.h"
#include "sim/sim_port.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int kLines = 225;
constexpr double kLineLimitS = (2.0 * (kLines - 1) + 8 + 2.0 * (kLines - 1) + 5) * 10 / 300;
constexpr int kBytesOut = 2 * (kLines - 1) + 8;
constexpr double kProgramWaitS = 0.2;
constexpr double kGoalSlackS = 0.1;

struct Result {
  double exchange_s;
  bool ok;
};

Result run(int64_t gong_busy_us) {
  platform::VirtualClock clock;
  bench::EscAtTheEnd keys(clock, "ES WURDE VERGLICHEN");
  platform::SilentSpeaker speaker;
  platform::Installation installed(clock, keys, speaker);
  gong_emu::Config config;
  config.byte_busy_us = gong_busy_us;
  sim::SimPort port(kCom1, config);

  bench::store_longest_melody(kLines);
  gong::com_init(kCom1);
  const int64_t start_us = clock.now_us();
  gong::gong_xfer(kCom1, gong::Mode::store_and_check);
  const bool ok = port.gong().received().size() == 456 && port.gong().sent().size() == 453 &&
                  platform::sys().screen.row_text(18).find("ALLES OK") != std::string::npos;
  return {static_cast<double>(keys.result_shown_us - start_us) / 1e6, ok};
}

}  // namespace

int main() {
  std::printf("225-line store and check at 300 baud; line limit %.3f s (909 bytes x 10 bits)\n",
              kLineLimitS);
  std::printf("%-34s %10s %8s %8s %9s\n", "gong's CTS pause after each byte", "exchange", "ratio",
              "over", "wall");
  const gong_emu::Config defaults;
  bool missed = false;
  for (int64_t busy_us : {defaults.byte_busy_us, int64_t{500}, int64_t{100}, int64_t{0}}) {
    const auto wall0 = std::chrono::steady_clock::now();
    const Result r = run(busy_us);
    const double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    const double goal_s =
        kLineLimitS + kProgramWaitS +
        static_cast<double>(defaults.answer_delay_us + kBytesOut * busy_us) / 1e6 + kGoalSlackS;
    const bool met = r.ok && r.exchange_s <= goal_s;
    missed = missed || !met;
    std::printf("%28lld us%s %9.3f s %8.4f %7.2f %% %6.1f ms  goal %.3f s%s\n",
                static_cast<long long>(busy_us), busy_us == defaults.byte_busy_us ? " *" : "  ",
                r.exchange_s, r.exchange_s / kLineLimitS, 100.0 * (r.exchange_s / kLineLimitS - 1),
                wall_ms, goal_s,
                !r.ok ? "  (exchange FAILED)"
                : met ? ""
                      : "  (goal MISSED)");
  }
  std::printf(
      "* the emulator's default; the rest of the time above the limit is the 200 ms wait\n"
      "  and the gong's %lld us before its answer\n",
      static_cast<long long>(defaults.answer_delay_us));
  return missed ? 1 : 0;
}
