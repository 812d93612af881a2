// The system's error numbers in the programs' language: the C library speaks English in
// the C locale the programs run in.
#pragma once
#include <string>

namespace platform {

// "gibt es nicht (oder ein Ordner davor fehlt)" for ENOENT; an error number without a German text
// here keeps the C library's words and its number.
std::string error_text(int error_number);

// The German text alone, or nullptr for an error number without one. Async-signal-safe.
const char* error_text_fixed(int error_number);

}  // namespace platform
