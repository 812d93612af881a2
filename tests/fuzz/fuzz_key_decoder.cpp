// Any bytes from the terminal decode into key codes without a crash, and whatever the
// bytes, nothing stays pending once the input is idle.
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "platform/keyboard/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  std::deque<platform::DecodedKey> keys;
  // Feed in two pieces, as a terminal may split a sequence between reads, the second
  // within the escape delay of the first.
  const size_t half = size / 2;
  decoder.feed(reinterpret_cast<const char*>(data), half, 0);
  decoder.decode(keys, 10'000);
  decoder.feed(reinterpret_cast<const char*>(data) + half, size - half, 50'000);
  decoder.decode(keys, 50'000 + decoder.escape_delay_us());
  if (decoder.incomplete()) std::abort();
  // A key is one code other than 0, or 0 followed by a scan code.
  for (const auto& k : keys) {
    if (k.count == 1 && k.codes[0] == 0) std::abort();
    if (k.count == 2 && k.codes[0] != 0) std::abort();
    if (k.count != 1 && k.count != 2) std::abort();
  }
  return 0;
}
