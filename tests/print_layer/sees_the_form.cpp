// Compiled with the printers' include path alone: the form is there.
#include "rtl.hpp"
#include "verilog_printer.hpp"

int main() { return tapdiv::print::verilog(tapdiv::rtl::module{}).empty() ? 1 : 0; }
