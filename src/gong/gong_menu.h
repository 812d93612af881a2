#pragma once
#include <cstdint>

namespace gong {

// The transfer screen of F5 with the COM port choice; returns 2 on every way out.
uint8_t gong_menu();

}  // namespace gong
