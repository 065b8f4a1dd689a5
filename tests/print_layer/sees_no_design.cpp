// Compiled with the printers' include path alone: this must fail, for no
// header of the design engine or the hardware layer is on it.
#include PROBE_HEADER
