// Must not compile: the program's logic reaches a simulated port only through the COM table.
#include "sim/sim_port.h"
