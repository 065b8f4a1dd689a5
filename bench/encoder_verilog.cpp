// Prints the run-time divider's encoder alone as a Verilog module, for
// bench/encoder_cells.sh to synthesise: its form with the inputs it reads
// and its registers encoded, idle and last_refused as outputs.
// usage: encoder_verilog WIDTH U|D
#include <cstdint>
#include <iostream>
#include <string>

#include "form_parts.hpp"
#include "runtime.hpp"
#include "runtime_encoder.hpp"
#include "verilog_printer.hpp"

int main(int argc, char** argv) {
  using namespace tapdiv;
  const unsigned width = argc == 3 ? static_cast<unsigned>(std::stoul(argv[1])) : 0;
  if (width < 2 || width > 64 || (argv[2] != std::string("U") && argv[2] != std::string("D"))) {
    std::cerr << "usage: encoder_verilog WIDTH(2..64) U|D\n";
    return 1;
  }
  const std::uint64_t largest = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
  const wide::runtime_design d =
      wide::design_runtime(argv[2] == std::string("U") ? counting_mode::up : counting_mode::down, largest, 2);
  rtl::module m;
  m.name = "encoder";
  for (const char* input : {"clk", "rst", "ce", "load"}) m.ports.push_back({input, rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ratio", rtl::direction::in, rtl::bits(width)});
  m.ports.push_back({"pattern", rtl::direction::out, rtl::bits(width)});
  m.ports.push_back({"ready", rtl::direction::out, rtl::one_bit});
  m.ports.push_back({"refused", rtl::direction::out, rtl::one_bit});
  hdl::add_feedback_constants(d.after_reset, m);
  hdl::add_runtime_encoder(d, m);
  m.outputs.push_back({.port = "pattern", .value = rtl::ref("encoded", width)});
  m.outputs.push_back({.port = "ready", .value = rtl::ref("idle", 1)});
  m.outputs.push_back({.port = "refused", .value = rtl::ref("last_refused", 1)});
  std::cout << print::verilog(m);
  return 0;
}
