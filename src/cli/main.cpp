// tapdiv: designs an LFSR clock-dividing counter from the command line.
#include <iostream>
#include <span>

#include "driver.hpp"

int main(int argc, char** argv) {
  return tapdiv::run_tapdiv(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                            std::cerr);
}
