#include "files/emergency_copy.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "files/melody_file.h"
#include "platform/disk/emergency_copy.h"

namespace files {
namespace {

std::vector<uint8_t> g_settled;  // the file image from zmax on (z, the current line, left out)

std::span<const uint8_t> without_current_line(const std::vector<uint8_t>& image) {
  return image.size() > 2 ? std::span<const uint8_t>(image).subspan(2) : std::span<const uint8_t>();
}

}  // namespace

void emergency_copy_prepare() {
  platform::emergency_copy_setup("tuergong", "RET", ".LID", "tuergong: ungespeicherte Melodie in ");
}

void melody_settled() {
  const auto image = melody_image();
  const auto melody = without_current_line(image);
  g_settled.assign(melody.begin(), melody.end());
  platform::emergency_copy_publish({});
}

void melody_maybe_changed() {
  const auto image = melody_image();
  const auto melody = without_current_line(image);
  const bool changed =
      !std::equal(melody.begin(), melody.end(), g_settled.begin(), g_settled.end());
  platform::emergency_copy_publish(changed ? std::span<const uint8_t>(image)
                                           : std::span<const uint8_t>());
}

}  // namespace files
