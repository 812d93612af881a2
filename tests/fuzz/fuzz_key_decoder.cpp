// Any bytes from the terminal decode into key codes without a crash, and whatever the
// bytes, nothing stays pending once the input is idle.
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "platform/keyboard/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  std::deque<uint8_t> codes;
  // Feed in two pieces, as a terminal may split a sequence between reads.
  const size_t half = size / 2;
  decoder.feed(reinterpret_cast<const char*>(data), half);
  decoder.decode(codes, false);
  decoder.feed(reinterpret_cast<const char*>(data) + half, size - half);
  decoder.decode(codes, true);
  if (decoder.incomplete()) std::abort();
  // An extended key is always a 0 followed by a scan code.
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      if (i + 1 >= codes.size()) std::abort();
      ++i;
    }
  }
  return 0;
}
