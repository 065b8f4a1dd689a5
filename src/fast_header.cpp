// Header text of the pipelined divider: the structure drawn from its plan.
#include "fast_header.hpp"

#include <algorithm>

namespace tapdiv::hdl {
namespace {

// Writes the descriptive header text of the fast divider from its design and plan. add_structure
// collects the lines in reading order: a drawing of the registers, a note on each of them, then
// the flip flop cost from fast_flip_flops. fast_module_header hands those lines to module_header,
// which returns the finished header. Nothing here changes the design or the plan, so the text
// follows whatever the plan holds.
std::string reg_range(const std::string& name, unsigned size) {
  return size == 1 ? name + "[0]" : name + "[" + decimal(size - 1) + ":0]";
}

std::string level_name(unsigned level) { return level == 0 ? std::string("part") : "join" + decimal(level); }

void add_structure(const hdl_design& d, const fast::plan& p, std::vector<std::string>& lines) {
  const auto copies = static_cast<unsigned>(p.reload_copy_bits.size());
  const bool up = d.design.mode == counting_mode::up;
  const std::string hit = reg_range("hit", copies);
  lines.push_back("Style: fast. The register steps exactly as in the compact style, but its");
  lines.push_back("end is predicted " + decimal(p.depth) + " enabled clock" + (p.depth == 1 ? "" : "s") +
                  " ahead, so no path has more than one LUT");
  lines.push_back("of logic for up to four ratios. Every register below changes only on");
  lines.push_back("rising edges with ce or rst high:");
  lines.push_back("");
  // With a depth of 1 the state compare feeds hit directly, so there are no tree levels or near
  // register to draw.
  if (p.depth == 1) {
    lines.push_back("  state --> step, reload --> state");
    lines.push_back("    |                ^ " + hit);
    lines.push_back("    +--> (state == target) --> " + hit + " --> tick = ce & ~rst & hit[0]");
  } else {
    std::string row = "  state --+";
    std::string names = "          v ";
    std::string what = "           ";
    // names and what grow together, one column per level. Each note is padded to its name's length
    // plus 5, the length of the arrow, so part[3:0] takes 14 characters and "compares" gets 6
    // spaces after it.
    for (unsigned level = 0; level < p.levels.size(); ++level) {
      const std::string name = reg_range(level_name(level), p.levels[level]);
      names += name + " --> ";
      const std::string note = level == 0 ? "compares" : "ANDs of 4";
      what += note + std::string(name.size() + 5 > note.size() ? name.size() + 5 - note.size() : 1, ' ');
    }
    names += hit + " --> tick";
    what += "AND" + std::string(p.has_near_ends ? ", OR near[1]" : ", OR near[1]");
    // The 9 is the length of " --> tick", so subtracting it and hit's length from names gives the
    // column where hit starts. With part[3:0] as the only level that column is 25: 11 characters
    // of row and 13 dashes put the arrowhead at 24, and the caret on the next line falls at 25,
    // right above hit.
    lines.push_back(row + std::string(names.size() > 12 ? names.size() - 12 - hit.size() - 9 : 1, '-') +
                    "> step, reload --> state");
    lines.push_back(std::string(names.size() - hit.size() - 9, ' ') + "^ " + hit);
    lines.push_back(names);
    lines.push_back(what);
    lines.push_back("");
    // The text quotes the width of the first group only.
    const fast::bit_group& g = p.groups[0];
    lines.push_back("  part[j]: " + decimal(g.bits) + " state bits (bits " + decimal(g.bits) + "j up) against the same bits of target,");
    // The ratio is named by period_sel only when counting up with more than one ratio to choose
    // from.
    lines.push_back(std::string("  the state ") + decimal(p.depth) + " enabled clocks before the end" +
                    (up && d.design.ratios.size() > 1 ? " of period_sel's ratio." : "."));
    // A depth of 4 prints near[3:1] and ends 1 to 3 clocks after the period starts.
    lines.push_back("  near[" + decimal(p.depth - 1) + ":1]: shifts down one place each enabled clock; rst and each");
    lines.push_back("  reload load the ends that come 1 to " + decimal(p.depth - 1) +
                    " enabled clocks after the period starts,");
    lines.push_back("  too soon for the tree to see." +
                    std::string(p.has_near_ends ? "" : " No ratio here is that short: near stays 0."));
  }
  lines.push_back("  hit: high exactly when the state is the end of the period (" + decimal(copies) +
                  (copies == 1 ? " flip flop" : " identical copies,"));
  // The bracket opened in the line before is closed here: several copies need a further line,
  // while a single copy has its own line completed in place.
  if (copies > 1) lines.push_back("  each driving the reload of a quarter of the bits or fewer).");
  else lines.back() += ").";
  lines.push_back(up ? "  reload: at the end, clears the bits that stepping the pattern would set."
                     : "  reload: at zero, flips the bits by which the stepped zero differs from the");
  if (!up) lines.push_back("  pattern sel picks.");
  lines.push_back("  A value that reaches the tree from before a reload is always 0, so the");
  lines.push_back("  tree has no reload logic; rst clears it.");
  // The compact figure includes the select bits only when counting up, whereas fast_flip_flops
  // includes them in both modes.
  lines.push_back("Cost: " + decimal(fast_flip_flops(d, p)) + " flip flops (the compact style has " +
                  decimal(d.design.config.flip_flops + (up ? select_width(d.design.ratios.size()) : 0u)) + ").");
}

}  // namespace

// Adds up the registers of the plan: state, select, tree levels, near, hit and the optional
// extras. The header prints this sum as the cost, so a register added to the structure must be
// added here too.
unsigned fast_flip_flops(const hdl_design& d, const fast::plan& p) {
  const bool up = d.design.mode == counting_mode::up;
  const auto copies = static_cast<unsigned>(p.reload_copy_bits.size());
  unsigned count = d.design.config.flip_flops + select_width(d.design.ratios.size());
  for (const unsigned size : p.levels) count += size;
  // near bits above the farthest near end only ever hold 0, and go
  for (unsigned m = static_cast<unsigned>(p.near_ends.size()); m >= 1; --m) {
    // Entry m - 1 marks the ends m clocks into a period. Scanning down from the top, the first
    // entry with a true flag sets the count: with three entries and only the second marked, near
    // costs 2 flip flops.
    const std::vector<bool>& ends = p.near_ends[m - 1];
    if (std::find(ends.begin(), ends.end(), true) == ends.end()) continue;
    count += m;
    break;
  }
  // With 4 copies this adds 4 counting up and 5 counting down.
  count += up ? copies : 1 + copies;  // hit, and counting down loaded
  if (p.bit_zero_fix) ++count;
  return count;
}

std::vector<std::string> fast_module_header(const hdl_design& d, const fast::plan& p) {
  std::vector<std::string> structure;
  add_structure(d, p, structure);
  return module_header(d, structure);
}

}  // namespace tapdiv::hdl
