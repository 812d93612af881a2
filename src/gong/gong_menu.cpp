#include "gong/gong_menu.h"
#include "platform/dos.h"
namespace gong { uint8_t gong_menu() { dos::refusal_beep(); return 2; } }
