#pragma once
// Fixture of the include check (cmake/CheckLayers.cmake): a folder that
// includes its neighbour's header, the standard library and its own header.

#include <string>

#include "analyzer/high/High.h"
#include "common/Result.h"

namespace fixture {
std::string LowName();
}
