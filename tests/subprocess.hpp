// Runs a program as a child process and captures its exact output bytes and
// exit status, for tests that check a binary the way a shell user sees it.
#pragma once

#include <string>
#include <vector>

namespace tapdiv::testing {

struct process_result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Where the child's standard output goes.
enum class stdout_target { capture, dev_full, closed };

// Runs path with args (the program name is supplied), with no standard input.
process_result run_process(const std::string& path, const std::vector<std::string>& args,
                           stdout_target target = stdout_target::capture);

}  // namespace tapdiv::testing
