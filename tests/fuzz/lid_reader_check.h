// What every reader of tuergong-lid promises, for its fuzz targets: a melody it accepts
// is one the editor can load and the text form keeps exactly; a refusal says why and
// gives no melody.
#pragma once
#include <cstdlib>

#include "lid/melody.h"
#include "lid/text_form.h"

namespace lid_fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void check_result(const lid::ReadResult& r, size_t max_lines) {
  if (!r.melody) {
    check(!r.error.text.empty());
    return;
  }
  const lid::Melody& m = *r.melody;
  check(!m.no.empty() && m.no.size() <= max_lines && m.la.size() == m.no.size());
  for (size_t i = 0; i < m.no.size(); ++i) check(m.no[i] <= 36 && m.la[i] <= 9);
  check(m.r_ges >= lid::kTempoMin && m.r_ges <= lid::kTempoMax);
  check(m.z >= 0 && m.z <= m.zmax());
  check(!lid::unwritable(m));
  const auto image = files::image_of(m);
  check(files::melody_from_image(image) == m);
  const auto again = lid::read_text(lid::write_text(m));
  check(again.melody && *again.melody == m);
}

}  // namespace lid_fuzz
