#pragma once
// A window takes its seams (serial port, message boxes) from its caller, or
// makes the real one itself and keeps it alive.
#include <memory>

namespace ruva::platform {

template <typename Real, typename Interface>
Interface* GivenOrOwn(Interface* given, std::unique_ptr<Interface>& own) {
  if (given) return given;
  own = std::make_unique<Real>();
  return own.get();
}

}  // namespace ruva::platform
