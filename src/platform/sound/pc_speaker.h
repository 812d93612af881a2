// The machine's own PC speaker: the kernel's input device for it (EV_SND / SND_TONE) where
// that is writable, otherwise the console's KIOCSOUND where the program runs on a virtual
// console. The tone starts and stops at the moment it is asked for.
#pragma once
#include <memory>
#include <string>

#include "platform/sound/speaker.h"

namespace platform {

// nullptr, with the reason in why_not, when the speaker cannot be reached.
std::unique_ptr<Speaker> open_pc_speaker(std::string& why_not);

// The speaker's input device below `root` ("" for this machine): a link in
// /dev/input/by-path whose name contains "spkr", else the event device whose name in
// /sys/class/input is "PC Speaker". Empty when there is none.
std::string find_pc_speaker_device(const std::string& root);

// The speaker behind an open input device (or, in tests, any file): one EV_SND / SND_TONE
// event per change. Takes the descriptor over.
std::unique_ptr<Speaker> pc_speaker_on_input_device(int fd);

}  // namespace platform
