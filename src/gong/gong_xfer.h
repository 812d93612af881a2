#pragma once
#include <cstdint>

#include "screens/result.h"

namespace gong {

// What an exchange does: the values of `bb` that the transfer screen hands over.
enum class Mode : int16_t {
  store_and_check = 0,  // F1: store the melody in the gong, compare the gong's answer with it
  read = 1,             // F2: read the gong's melody into the melody store
};

// The exchange with the door gong on the UART at adr, just set up by com_init. Returns
// redraw on every way out.
screens::Result gong_xfer(uint16_t adr, Mode bb);

}  // namespace gong
