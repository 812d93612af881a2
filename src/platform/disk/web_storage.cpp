#include "platform/disk/web_storage.h"

#include <emscripten.h>

namespace dos::disk {
namespace {
// clang-format off
EM_ASYNC_JS(void, web_persist, (), { await Module.tuergongPersist(); });
// clang-format on
}  // namespace

void persist_browser_drive() { web_persist(); }

}  // namespace dos::disk
