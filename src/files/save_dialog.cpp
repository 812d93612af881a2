#include "files/save_dialog.h"
#include "platform/dos.h"
namespace files { void abspeichern() { dos::refusal_beep(); } }
