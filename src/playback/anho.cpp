#include "playback/anho.h"
#include "platform/dos.h"
namespace playback { void anho() { dos::refusal_beep(); } }
