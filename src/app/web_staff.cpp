#include "app/web_staff.h"

#include <emscripten.h>

#include <string>

#include "files/melody_file.h"
#include "lid/abc_writer.h"
#include "model/store.h"

namespace app {
namespace {
// clang-format off
// The tune, where each melody line starts in it (count offsets), and its tempo.
EM_JS(void, web_staff_melody, (const char* abc, const int* starts, int count, int r_ges), {
  if (Module.tuergongStaff)
    Module.tuergongStaff.melody(UTF8ToString(abc), Array.from(HEAP32.subarray(starts >> 2, (starts >> 2) + count)), r_ges);
});
EM_JS(void, web_staff_line, (int line), {
  if (Module.tuergongStaff) Module.tuergongStaff.line(line);
});
// clang-format on
}  // namespace

void StaffFeed::update() {
  std::vector<uint8_t> image = files::melody_image();
  // The current line (the image's first word) is no part of the tune.
  if (image.size() >= 2) image[0] = image[1] = 0;
  if (image != image_) {
    image_ = image;
    line_ = -1;
    if (const auto melody = files::melody_from_image(image_)) {
      std::vector<size_t> starts;
      const std::string abc = lid::write_abc(*melody, "", {}, &starts);
      // The offsets count UTF-16 units in the page, bytes here: the tune's text is ASCII.
      const std::vector<int> offsets(starts.begin(), starts.end());
      web_staff_melody(abc.c_str(), offsets.data(), static_cast<int>(offsets.size()),
                       melody->r_ges);
    }
  }
  if (model::z != line_) {
    line_ = model::z;
    web_staff_line(line_);
  }
}

}  // namespace app
