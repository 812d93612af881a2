#pragma once

namespace playback {

// Plays the melody from its first line through the speaker; Space stops after a line.
void anho();

}  // namespace playback
