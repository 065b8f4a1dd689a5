// What a recovering design says about itself, in the text report and the
// module header: how its configuration compares with the default one, its
// lock-up state and the guarantee that follows from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fast_plan.hpp"
#include "wide.hpp"

namespace tapdiv::hdl {

// How a pipelined (fast-style) divider leaves its lock-up state: after
// lock_clocks enabled clocks; and after an upset, pipeline registers upset
// too, it ticks within 2^n + settling clocks (within 2^n + 2N too where
// settling is at most twice the shortest ratio).
struct pipelined_exit {
  unsigned lock_clocks = 0;
  unsigned settling = 0;
};

// That of a recovering design's plan.
pipelined_exit pipelined_exit_of(const fast::plan& p, counting_mode mode);

// Sentences, one a string: why the recovering design's configuration is
// the one chosen (usual is the default design of the same ratios, nullopt
// when there is none), where its lock-up state goes, and how soon and how
// regularly it ticks after an upset. recovering must carry its lock-up state.
// pipelined: the fast style's exit, nullopt for the compact style.
std::vector<std::string> recovery_notes(const wide::design& recovering, const std::optional<wide::design>& usual,
                                        const std::optional<pipelined_exit>& pipelined = std::nullopt);

// The words of text on lines of at most width columns (a longer word
// stands alone on its line).
std::vector<std::string> wrapped(std::string_view text, std::size_t width);

}  // namespace tapdiv::hdl
