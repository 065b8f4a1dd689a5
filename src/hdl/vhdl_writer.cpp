// VHDL output: the divider entity. Wide values are written
// as bit-string literals, never as integers, which stop at 31 bits.
#include "vhdl_writer.hpp"

#include <string_view>

#include "vhdl_text.hpp"

namespace tapdiv::hdl {
namespace {

using vhdl_text::bits;

// The width must be at least 1: the subtraction is unsigned, so 0 would wrap to a huge upper
// bound. A width of 8 gives "std_logic_vector(7 downto 0)".
std::string vector_of(unsigned width) { return "std_logic_vector(" + decimal(width - 1) + " downto 0)"; }

constexpr std::string_view logic_library =
    "library ieee;\n"
    "use ieee.std_logic_1164.all;\n";

// Both generics have defaults, so an instance may leave them out. The name written here must match
// the one architecture() puts after "of".
std::string entity(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out = "entity " + d.name + " is\n";
  out += "  generic (\n";
  out += comment_block(hook_comment(d.design, "start_override", "start_state"), "    --");
  out += "    start_override : boolean := false;\n";
  out += "    start_state    : " + vector_of(n) + " := (others => '0')\n";
  out += "  );\n";
  out += "  port (\n";
  out += "    clk  : in  std_logic;\n";
  out += "    rst  : in  std_logic;\n";
  out += "    ce   : in  std_logic;\n";
  // A single ratio has nothing to select and a select width of 0, so the port is dropped. Five
  // ratios need 3 bits and give sel(2 downto 0).
  if (w > 0) out += "    sel  : in  " + vector_of(w) + ";\n";
  out += "    tick : out std_logic\n";
  out += "  );\n";
  out += "end entity " + d.name + ";\n";
  return out;
}

// Patterns and ratios run in parallel, so index i names the same ratio in both. At least one
// pattern is needed, as the upper bound is the size minus 1.
std::string pattern_table(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::vector<std::uint64_t>& patterns = d.design.patterns;
  std::string out = "  type pattern_table is array (0 to " + decimal(patterns.size() - 1) + ") of " + vector_of(n) + ";\n";
  out += "  constant patterns : pattern_table := (\n";
  // The "0 =>" form matters for a single ratio: VHDL reads a one-element list without it as a
  // parenthesised value, not an array. The comma or closing bracket must precede the ratio, since
  // "--" hides the rest of the line.
  for (std::size_t i = 0; i < patterns.size(); ++i)
    out += "    " + decimal(i) + " => " + bits(patterns[i], n) + (i + 1 < patterns.size() ? "," : ");") + "  -- ratio " +
           decimal(d.design.ratios[i]) + "\n";
  return out;
}

// The pattern of the ratio at index (sel, or period_sel); an index past
// the last ratio gives ratio 0's, and one that is not 0s and 1s all 'X's in
// simulation (ratio 0's in synthesis).
std::string pattern_choice(const hdl_design& d, std::string_view index) {
  const std::size_t k = d.design.patterns.size();
  // With one ratio there is no sel port to read, so this returns before index reaches the text.
  if (k == 1) return "  pattern <= patterns(0);\n";
  const unsigned w = select_width(k);
  std::string out = "  with " + std::string(index) + " select pattern <=\n";
  // Index 0 gets no choice of its own and falls to the others branch. Three ratios list "01" and
  // "10", leaving "00" and "11" to patterns(0).
  for (std::size_t i = 1; i < k; ++i) out += "    patterns(" + decimal(i) + ") when " + bits(i, w) + ",\n";
  out += "    unless_unknown(patterns(0), " + std::string(index) + ") when others;\n";
  return out;
}

// Counting up with several ratios: the sel value a period takes, 0 for a
// value past the last ratio ('X's in simulation for one that is not 0s and
// 1s).
std::string sel_index(std::size_t k) {
  // Three ratios let "00", "01" and "10" through, and "11" becomes "00". With four, the choices
  // cover each value made of 0s and 1s, and others is left with the unknown ones.
  const unsigned w = select_width(k);
  std::string out = "  with sel select sel_index <=\n";
  out += "    sel when ";
  for (std::size_t i = 0; i < k; ++i) out += (i == 0 ? "" : " | ") + bits(i, w);
  out += ",\n";
  out += "    unless_unknown((sel'range => '0'), sel) when others;\n";
  return out;
}

// Counting up runs from zero until state equals pattern; otherwise the register starts at pattern
// and runs until zero. The choices of start, at_end and the override below must agree on that
// direction.
std::string architecture(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = d.design.ratios.size();
  const bool up = d.design.mode == counting_mode::up;
  const bool holds_sel = holds_period_sel(d.design);
  const std::string start = up ? "zero" : "pattern";
  std::string out = "architecture rtl of " + d.name + " is\n";
  out += "  constant xors    : " + vector_of(n) + " := " + bits(d.design.config.xors, n) + ";\n";
  out += "  constant inverts : " + vector_of(n) + " := " + bits(d.design.config.inverts, n) + ";\n";
  out += pattern_table(d);
  out += "\n";
  out += vhdl_text::parity_function;
  out += vhdl_text::unknown_functions;
  out += "\n";
  // A named constant lets state be compared with zero: VHDL does not accept (others => '0') as an
  // operand of "=", where no length is known.
  out += "  constant zero    : " + vector_of(n) + " := (others => '0');\n\n";
  out += "  signal state      : " + vector_of(n) + ";\n";
  if (holds_sel) {
    const unsigned w = select_width(k);
    out += "  signal period_sel : " + vector_of(w) + ";  -- the ratio of the period under way\n";
    out += "  signal sel_index  : " + vector_of(w) + ";\n";
  }
  out += std::string("  signal pattern    : ") + vector_of(n) + ";  -- " +
         (up ? "ends the period under way" : "a period starts from") + "\n";
  out += "  signal feedback   : std_logic;\n";
  out += "  signal at_end     : std_logic;\n";
  if (d.design.lockup_state) out += "  signal locked     : std_logic;  -- in the lock-up state, which the step keeps\n";
  out += "begin\n";
  if (holds_sel) out += sel_index(k);
  // Without period_sel the pattern follows sel directly. When not counting up that is harmless in
  // mid-period, because pattern is then read just when the state is loaded.
  out += pattern_choice(d, holds_sel ? "period_sel" : "sel");
  // Same step as next_state() in cycle.cpp. Just the parity of inverts counts, so two inverted
  // stages cancel out.
  out += "  feedback <= parity(state and xors) xor parity(inverts);\n";
  // The end state belongs to the period: a pattern three steps after zero gives four enabled
  // clocks, the last of which reloads the start.
  out += std::string("  at_end <= '1' when state = ") + (up ? "pattern" : "zero") + " else '0';\n";
  if (d.design.lockup_state) out += "  locked <= '1' when state = " + bits(*d.design.lockup_state, n) + " else '0';\n";
  out += "\n";
  out += "  process (clk)\n";
  out += "  begin\n";
  out += "    if rising_edge(clk) then\n";
  out += "      if rst = '1' then\n";
  out += "        if start_override then\n";
  // The default start_state of all zeros gives the ordinary start in both directions: zero itself,
  // or pattern xor zero.
  out += std::string("          state <= ") + (up ? "start_state" : "pattern xor start_state") + ";\n";
  out += "        else\n";
  out += "          state <= " + start + ";\n";
  out += "        end if;\n";
  // Loaded together with state, so the first period after reset is already compared with the
  // selected ratio's pattern.
  if (holds_sel) out += "        period_sel <= sel_index;\n";
  // Reset is tested first and so works with ce low; otherwise a low ce holds the state.
  out += "      elsif ce = '1' then\n";
  // The step maps the lock-up state to itself, so at_end might never come from there; restarting
  // on locked leads out at the next enabled clock.
  out += std::string("        if ") + (d.design.lockup_state ? "at_end = '1' or locked = '1'" : "at_end = '1'") + " then\n";
  out += "          state <= " + start + ";\n";
  if (holds_sel) out += "          period_sel <= sel_index;\n";
  out += "        else\n";
  // Shifts up by one with feedback entering at bit 0: "1010" with feedback '1' becomes "0101". The
  // slice needs at least two flip-flops.
  out += "          state <= state(" + decimal(n - 2) + " downto 0) & feedback;\n";
  out += "        end if;\n";
  out += "      end if;\n";
  out += "    end if;\n";
  out += "  end process;\n\n";
  // An unknown state or period_sel shows as 'X' on tick, as in Verilog.
  out += std::string("  tick <= ce and not rst and unless_unknown(at_end, ") + (holds_sel ? "state & period_sel" : "state") +
         ");\n";
  out += "end architecture rtl;\n";
  return out;
}

}  // namespace

// The library clause comes before the entity because it applies to the design unit that follows;
// the architecture inherits it from its entity, so it is written once.
std::string vhdl_module(const hdl_design& d) {
  std::string out = comment_block(module_header(d), "--");
  out += "\n";
  out += logic_library;
  out += "\n";
  out += entity(d);
  out += "\n";
  out += architecture(d);
  return out;
}

}  // namespace tapdiv::hdl
