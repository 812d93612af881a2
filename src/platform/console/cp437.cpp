/*
 * Converts between UTF-8 text and the one-byte codes of the screen cells, using the glyph table
 * one way and a reverse lookup the other.
 */
#include "platform/console/cp437.h"

namespace platform::cp437 {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: U+00FC gives 0xC0 | 3 = 0xC3, then 0x80 | 0x3C = 0xBC.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(uint8_t code) {
  std::string s;
  append_utf8(s, glyph[code]);
  return s;
}

std::string from_utf8(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&out](char32_t c) {
    const auto code = from_unicode(c);
    // A character without a code still yields one byte, so the text keeps its width in columns.
    out += code ? static_cast<char>(*code) : '?';
  });
  return out;
}

}  // namespace platform::cp437
