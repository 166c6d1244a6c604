#pragma once
// Fixture of the include check: the neighbour that analyzer/low includes.

namespace fixture {
inline constexpr int kHigh = 1;
}
