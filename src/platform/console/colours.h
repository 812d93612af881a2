// The 16 text colours of the PC console, by their numbers. Text takes all 16; a
// background keeps only the low three bits, so kYellow as background shows as brown.
#pragma once

namespace platform::colours {

inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;

}  // namespace platform::colours
