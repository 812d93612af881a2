#pragma once
#include "editor/result.h"

namespace gong {

// The transfer screen of F5 with the COM port choice; returns redraw on every way out.
editor::Result gong_menu();

}  // namespace gong
