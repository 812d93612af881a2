// The heap this process holds, counted by the global operator new and delete that
// heap_count.cpp replaces: a benchmark that links it reads what a call allocates.
#pragma once
#include <cstddef>

namespace bench {
// Bytes held now, and the most held since the last start_peak().
std::size_t heap_in_use();
std::size_t heap_peak();
// Starts a new peak from what is held now.
void start_peak();
}  // namespace bench
