// Time of the longest store and check (225 lines: 456 bytes out, 453 back) on the
// simulated null-modem line at 300 baud, in virtual time, against the line's limit of ten
// bit times per byte. Run by hand: ./build/bench/bench_exchange
#include <chrono>
#include <cstdio>
#include <initializer_list>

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

// No key during the exchange; the final wait notes when it began and gets its ESC.
class EscAtTheEnd final : public platform::Keyboard {
 public:
  explicit EscAtTheEnd(platform::VirtualClock& clock) : clock_(clock) {}
  bool key_waiting() override { return false; }
  uint8_t read_key() override {
    result_shown_us = clock_.now_us();
    return 27;
  }
  int64_t result_shown_us = -1;

 private:
  platform::VirtualClock& clock_;
};

struct Result {
  double exchange_s;
  bool ok;
};

Result run(int64_t gong_busy_us) {
  platform::VirtualClock clock;
  EscAtTheEnd keys(clock);
  platform::SilentSpeaker speaker;
  platform::Installation installed(clock, keys, speaker);
  gong_emu::Config config;
  config.byte_busy_us = gong_busy_us;
  sim::SimPort port(kCom1, config);

  model::store_clear();
  model::zmax = kLines - 1;
  for (int i = 0; i < kLines; ++i) {
    model::no[i] = static_cast<uint8_t>(1 + i % 36);
    model::la[i] = static_cast<uint8_t>(i % 10);
  }
  model::r_ges = 16;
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
  for (int64_t busy_us : {defaults.byte_busy_us, int64_t{500}, int64_t{100}, int64_t{0}}) {
    const auto wall0 = std::chrono::steady_clock::now();
    const Result r = run(busy_us);
    const double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("%28lld us%s %9.3f s %8.4f %7.2f %% %6.1f ms%s\n", static_cast<long long>(busy_us),
                busy_us == defaults.byte_busy_us ? " *" : "  ", r.exchange_s,
                r.exchange_s / kLineLimitS, 100.0 * (r.exchange_s / kLineLimitS - 1), wall_ms,
                r.ok ? "" : "  (exchange FAILED)");
  }
  std::printf(
      "* the emulator's default; the rest of the time above the limit is the 200 ms wait\n"
      "  and the gong's %lld us before its answer\n",
      static_cast<long long>(defaults.answer_delay_us));
  return 0;
}
