#include "files/load_command.h"
#include "platform/dos.h"
namespace files { void laden() { dos::refusal_beep(); } }
