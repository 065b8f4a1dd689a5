// tapdiv-hdl: writes an LFSR clock divider as Verilog or VHDL.
#include <iostream>
#include <span>

#include "hdl_driver.hpp"

int main(int argc, char** argv) {
  return tapdiv::run_tapdiv_hdl(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cin,
                                std::cout, std::cerr);
}
