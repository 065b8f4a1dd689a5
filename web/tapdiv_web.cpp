// The page's way into tapdiv-hdl: runs the command line's own run function
// over an argument vector and keeps what it wrote to standard output and
// standard error until the next run, so that the page shows exactly what the
// program would print.
#include <cstddef>
#include <span>
#include <sstream>
#include <string>

#include "hdl_driver.hpp"

namespace {

// The bytes of the last run; the page reads them before it runs again.
std::string last_out;
std::string last_err;

}  // namespace

extern "C" {

// argv[0] is the program name, as for main. Returns the exit status.
int tapdiv_web_run(int argc, const char* const* argv) {
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      tapdiv::run_tapdiv_hdl(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), out, err);
  last_out = std::move(out).str();
  last_err = std::move(err).str();
  return status;
}

const char* tapdiv_web_out() { return last_out.data(); }
std::size_t tapdiv_web_out_size() { return last_out.size(); }
const char* tapdiv_web_err() { return last_err.data(); }
std::size_t tapdiv_web_err_size() { return last_err.size(); }

}  // extern "C"
