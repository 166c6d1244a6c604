#pragma once
// Whether this build runs under the sanitizers (RUVA_SANITIZE builds ASan and
// UBSan together). Their runtime needs files and address space of its own, so
// limits of either mean nothing there.

#include "common/Sanitizers.h"

namespace ruva::test {

#ifdef RUVA_ASAN
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace ruva::test
