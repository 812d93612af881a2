/*
 * Checks the index before each table read: note 37 or -1 gives question marks and 0 Hz.
 */
#include "model/tables.h"

namespace model {

const char* note_name(int i) { return i >= 0 && i < kNoteCount ? note[i] : "?????"; }
const char* laenge_name(int i) { return i >= 0 && i < kLengthCount ? laenge[i] : "??????"; }
float ton_hz(int i) { return i >= 0 && i < kNoteCount ? ton[i] : 0.0f; }
int16_t zeit_units(int i) { return i >= 0 && i < kLengthCount ? zeit[i] : int16_t{0}; }

}  // namespace model
