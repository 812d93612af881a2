#include "platform/keyboard/web_key_input.h"

#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {
// The oldest chunk of key bytes (malloc'd, *length bytes), or null when none waits.
// clang-format off
EM_JS(char*, web_next_key_chunk, (int* length), {
  const chunk = Module.tuergongNextKeys();
  if (chunk === null) return 0;
  const n = lengthBytesUTF8(chunk);
  const p = _malloc(n + 1);
  stringToUTF8(chunk, p, n + 1);
  HEAP32[length >> 2] = n;
  return p;
});
// clang-format on
}  // namespace

WebKeyInput::WebKeyInput() {
  if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
}

WebKeyInput::~WebKeyInput() {
  for (const int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void WebKeyInput::take_chunk() {
  int length = 0;
  char* chunk = web_next_key_chunk(&length);
  if (!chunk) return;
  if (fds_[1] >= 0 && ::write(fds_[1], chunk, static_cast<size_t>(length)) != length) {
    // A full pipe would mean more than 64 KB of keys not taken: drop the rest.
  }
  std::free(chunk);
}

}  // namespace platform
