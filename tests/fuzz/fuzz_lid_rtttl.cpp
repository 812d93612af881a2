// The RTTTL reader of tuergong-lid on any bytes: an accepted ringtone writes as RTTTL and
// reads back to the same notes and lengths.
#include <cstdint>
#include <string_view>

#include "lid/rtttl.h"
#include "lid_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = lid::read_rtttl(std::string_view(reinterpret_cast<const char*>(data), size));
  lid_fuzz::check_result(r, lid::kEditorLines);
  if (r.melody) {
    const auto again = lid::read_rtttl(lid::write_rtttl(*r.melody, "x"));
    lid_fuzz::check(again.melody && again.melody->no == r.melody->no &&
                    again.melody->la == r.melody->la);
  } else {
    lid_fuzz::check(r.error.line >= 1 && r.error.column >= 1);
  }
  return 0;
}
