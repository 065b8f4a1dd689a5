// The hdl_design of a run-time divider as the tests build its forms: the
// reset ratio's design with the run-time description beside it.
#pragma once

#include <string>

#include "hdl_design.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

inline hdl_design view_of(const wide::runtime_design& rd) {
  hdl_design d;
  d.design = rd.after_reset;
  d.name = std::string(default_name);
  d.command_line = "tapdiv-hdl";
  d.version = "test";
  d.runtime = rd;
  return d;
}

}  // namespace tapdiv::hdl
