#pragma once
// Started without a display, the window programs say so in one line and end
// with status 1, instead of Qt's abort with a core dump.
//
//   int main(int argc, char* argv[]) {
//     ruva::platform::TDisplayGuard guard("RUVA21", argc, argv);  // may exit(1)
//     QApplication app(argc, argv);
//     guard.Started();
//
// The guard first looks at the environment: the platform that Qt would take
// (-platform, else QT_QPA_PLATFORM, else X11 or Wayland) and the variable it
// needs (DISPLAY for xcb, WAYLAND_DISPLAY for wayland). Platforms that need no
// display server (offscreen, minimal, vnc, eglfs, linuxfb ...) pass. Should the
// platform still fail to start (a DISPLAY whose server is not there), Qt's
// fatal message is turned into the same kind of line; the messages Qt logs
// meanwhile are held back and logged once the application has started.

#include <functional>
#include <string>

namespace ruva::platform {

using TEnvLookup = std::function<const char*(const char* name)>;

// Empty when a display is to be had; else why not, e.g. "DISPLAY is not set
// (QT_QPA_PLATFORM=xcb)". `platformArg` is the value of -platform, if given.
std::string MissingDisplay(const TEnvLookup& env, const std::string& platformArg = {});

// The line printed for it: "RUVA21: needs a graphical display, but ...".
std::string NoDisplayLine(const std::string& program, const std::string& why);

class TDisplayGuard {
 public:
  TDisplayGuard(const char* program, int argc, char** argv);
  ~TDisplayGuard();
  TDisplayGuard(const TDisplayGuard&) = delete;
  TDisplayGuard& operator=(const TDisplayGuard&) = delete;
  // The application exists: Qt's own message handling again.
  void Started();

 private:
  bool m_active = false;
};

}  // namespace ruva::platform
