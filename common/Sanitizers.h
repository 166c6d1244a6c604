#pragma once
// RUVA_ASAN is defined where AddressSanitizer instruments the build: g++
// says so by __SANITIZE_ADDRESS__, clang 14 by __has_feature alone.

#if defined(__SANITIZE_ADDRESS__)
#define RUVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUVA_ASAN 1
#endif
#endif
