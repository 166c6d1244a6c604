/*
 * Defines the function its header declares; it returns a constant string.
 */
#include "analyzer/low/Low.h"

namespace fixture {
std::string LowName() { return "low"; }
}  // namespace fixture
