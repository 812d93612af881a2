// The 8250-family UART's register offsets from the base address and the bits of its line
// status and line control: one set of names for the program that drives a UART and for
// the device that answers it. The modem status and control bits, the line format and the
// divisors are in serial_line.h.
#pragma once
#include <cstdint>

namespace platform::serial {

namespace reg {
inline constexpr int data = 0, ier = 1, iir_fcr = 2, lcr = 3, mcr = 4, lsr = 5, msr = 6, scr = 7;
}
namespace lsr {
inline constexpr uint8_t data_ready = 0x01, thre = 0x20, temt = 0x40;
}
inline constexpr uint8_t kDlab = 0x80;  // line control: the divisor latch instead of data/ier

}  // namespace platform::serial
