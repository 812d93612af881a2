// The staff beside the page's terminal: whenever the melody changes the page gets it as an
// ABC tune, and whenever the current line moves (a cursor key, or playback walking through
// the melody) the line; the page marks its note, during playback when its tone sounds. The
// page only reads the melody; the terminal stays the way to edit it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/console/web_display.h"

namespace app {

class StaffFeed {
 public:
  // Tells the page what changed since the last call.
  void update();

 private:
  std::vector<uint8_t> image_;
  int line_ = -1;
};

// The page's display, which also feeds the staff each time the screen is shown: after
// every command and at every step of playback.
class StaffDisplay final : public platform::Display {
 public:
  void present(const platform::Screen& screen) override {
    screen_.present(screen);
    staff_.update();
  }

 private:
  platform::WebDisplay screen_;
  StaffFeed staff_;
};

}  // namespace app
