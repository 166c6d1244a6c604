#pragma once
// Ids of the decoders in tests/data/decoders that the tests name; the test
// main puts that folder on the library's search path.

namespace ruva::test {

// Prints on stdout and stderr and then raises inside decode(), after its
// first annotation.
inline constexpr const char* kRaisingDecoderId = "ruva_raises";

// A decoder whose decode() returns after its first annotation, as one that
// has seen all it wants does: not a fault.
inline constexpr const char* kReturningDecoderId = "ruva_returns";

}  // namespace ruva::test
