// The exit statuses of tuergong, tuergong-emu and tuergong-lid.
#pragma once

namespace cli {

inline constexpr int kOk = 0;             // done
inline constexpr int kFailed = 1;         // the input, a device or the conversion failed
inline constexpr int kUsage = 2;          // a command line the program does not take
inline constexpr int kInterrupted = 130;  // ended by Ctrl+C (128 + SIGINT)

}  // namespace cli
