// The cell screen in the page's terminal (xterm.js at 80x25): only changed cells are sent,
// as the ANSI sequences of a 16-colour terminal whose palette the page sets to the PC's
// colours, the CP437 codes as their Unicode glyphs.
#pragma once
#include <array>
#include <string>

#include "platform/console/display.h"

namespace platform {

class WebDisplay final : public Display {
 public:
  void present(const Screen& screen) override;

 private:
  std::array<Cell, kCols * kRows> shown_{};
  bool shown_valid_ = false;
  uint64_t shown_version_ = ~0ull;
  std::string out_;
};

// The ANSI sequences that bring a terminal showing `before` (nothing when null) to `after`.
std::string ansi_update(const std::array<Cell, kCols * kRows>* before, const Screen& after);

}  // namespace platform
