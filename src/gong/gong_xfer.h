#pragma once
#include <cstdint>

namespace gong {

// The exchange with the door gong on the UART at adr, just set up by com_init:
// bb 0 stores the melody in the gong and compares the gong's answer with it, bb 1 reads
// the gong's melody into the melody store. Returns 2 on every way out.
uint8_t gong_xfer(uint16_t adr, int16_t bb);

}  // namespace gong
