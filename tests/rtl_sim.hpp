// A clock-by-clock interpreter of the RTL form, for the tests: it runs a
// module as the form's own comment says the hardware behaves, with
// two-valued bits, so that every style's form can be checked against a
// model of the divider over millions of clocks without a simulator.
//
// Names are resolved once, when the module is loaded, and every wire is
// evaluated once per clock in an order in which its operands come first,
// so one clock costs a walk over the module's expressions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rtl.hpp"

namespace tapdiv::test {

class rtl_sim {
 public:
  // parameters: values other than the defaults, by the form's names.
  explicit rtl_sim(const rtl::module& m, const std::map<std::string, std::uint64_t>& parameters = {});

  // An input port's value for the coming clocks (masked to its width).
  void set(std::string_view input, std::uint64_t value);

  // The current value of any port, parameter, constant, wire or register.
  std::uint64_t get(std::string_view name);

  // One rising edge of the clock: every register takes its next value from
  // the values before the edge.
  void clock();

  // Forces a register to a value, as an upset would (masked to its width).
  void deposit(std::string_view reg, std::uint64_t value);

  // The registers' names and widths, in the form's order.
  struct register_info {
    std::string name;
    unsigned width;
  };
  std::vector<register_info> registers() const;

  // The assertions whose guard is 1 and whose property is 0 now, by index
  // in the form's list.
  std::vector<std::size_t> failing_assertions();

 private:
  // An expression with its names resolved to slots.
  struct cnode {
    rtl::op kind = rtl::op::literal;
    unsigned width = 1;
    std::uint64_t value = 0;
    unsigned high = 0, low = 0;
    int target = -1;  // slot (ref), table (table_at), function (call)
    bool local = false;  // a ref to the function's argument `target`
    unsigned base = 0;   // the index of the value's lowest bit (a ref's declared low)
    std::vector<int> args;
  };
  struct compiled_function {
    int body = -1;      // node in the function's own frame, or -1
    int repeats = -1;   // function applied args[1] times, or -1
    unsigned width = 1;
  };
  struct compiled_register {
    int slot = -1;
    rtl::reg::timing when = rtl::reg::timing::enabled;
    int reset = -1, first = -1, step = -1;
  };

  // frame: a function's arguments, by name, with their declared types.
  int compile(const rtl::expr& e, const std::map<std::string, std::pair<unsigned, rtl::type>>* frame);
  int slot_of(const std::string& name) const;
  std::uint64_t eval(int node, const std::vector<std::uint64_t>& frame);
  std::uint64_t call(int function, const std::vector<std::uint64_t>& args);
  void order_wires(const rtl::module& m);
  void settle();

  std::vector<cnode> nodes_;
  std::map<std::string, unsigned, std::less<>> slots_;
  std::vector<std::uint64_t> values_;
  std::vector<unsigned> widths_;
  std::vector<unsigned> lows_;
  std::vector<std::vector<std::uint64_t>> tables_;
  std::map<std::string, int> table_index_, function_index_;
  std::vector<compiled_function> functions_;
  std::vector<compiled_register> registers_;
  std::vector<std::pair<int, int>> wires_;    // slot, node; operands first
  std::vector<std::pair<int, int>> outputs_;  // slot, node
  std::vector<std::pair<int, int>> assertions_;  // guard (or -1), property
  std::vector<std::string> register_names_;
  int clock_enable_ = -1, reset_ = -1, deferred_ = -1;
  bool settled_ = false;
};

}  // namespace tapdiv::test
