// The text form reader of tuergong-lid on any bytes.
#include <cstdint>
#include <string_view>

#include "lid/text_form.h"
#include "lid_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = lid::read_text(std::string_view(reinterpret_cast<const char*>(data), size));
  lid_fuzz::check_result(r, lid::kMaxLines);
  if (!r.melody) lid_fuzz::check(r.error.line >= 1 && r.error.column >= 1);
  return 0;
}
