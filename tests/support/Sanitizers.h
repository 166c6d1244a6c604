#pragma once
// Whether this build runs under the sanitizers (RUVA_SANITIZE builds ASan and
// UBSan together). Their runtime needs files and address space of its own, so
// limits of either mean nothing there.

namespace ruva::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace ruva::test
