#include "platform/disk/web_storage.h"

#include <emscripten.h>

#include <cerrno>

namespace dos::disk {
namespace {
// clang-format off
EM_ASYNC_JS(int, web_store_file, (const char* temp, const char* target), {
  return (await Module.tuergongStore(UTF8ToString(temp), UTF8ToString(target))).length === 0 ? 1 : 0;
});
EM_JS(void, web_unsaved, (const uint8_t* bytes, int length), {
  Module.tuergongUnsaved(length > 0 ? HEAPU8.slice(bytes, bytes + length) : null);
});
EM_JS(void, web_keep_unsaved, (), { Module.tuergongKeepUnsaved(); });
// clang-format on
}  // namespace

bool store_browser_file(const std::string& temp_path, const std::string& target_path) {
  if (web_store_file(temp_path.c_str(), target_path.c_str()) != 0) return true;
  errno = EIO;
  return false;
}

void offer_unsaved_melody(std::span<const uint8_t> bytes) {
  web_unsaved(bytes.data(), static_cast<int>(bytes.size()));
}

void keep_unsaved_melody_in_page() { web_keep_unsaved(); }

}  // namespace dos::disk
