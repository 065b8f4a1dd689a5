// The counting direction of a divider, shared by both design engines' callers.
#pragma once

namespace tapdiv {

// up: count from zero to the pattern; down: count from the pattern to zero.
enum class counting_mode { up, down };

}  // namespace tapdiv
