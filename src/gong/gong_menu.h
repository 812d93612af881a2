#pragma once
#include "screens/result.h"

namespace gong {

// The transfer screen of F5 with the COM port choice; returns redraw on every way out.
screens::Result gong_menu();

}  // namespace gong
