#include "platform/DisplayCheck.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace ruva::platform {

namespace {

bool IsSet(const TEnvLookup& env, const char* name) {
  const char* v = env(name);
  return v && *v;
}

// The variable that one platform (a name with its options, "xcb:...") needs
// and that is not set; empty when it can start, as far as the environment
// tells.
std::string Unset(const TEnvLookup& env, std::string_view platform) {
  const std::string_view name = platform.substr(0, platform.find(':'));
  const char* needs = nullptr;
  if (name == "xcb") needs = "DISPLAY";
  if (name.starts_with("wayland")) needs = "WAYLAND_DISPLAY";
  // offscreen, minimal, vnc, eglfs, linuxfb ...: no display server
  return needs && !IsSet(env, needs) ? needs : "";
}

struct TGuardState {
  std::string program;
  struct TMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
  };
  std::vector<TMessage> held;
  QtMessageHandler previous = nullptr;
};
TGuardState* g_guard = nullptr;

void HoldingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The platform plugin did not start. Its reason is in a message logged
    // just before ("could not connect to display :5"), else in the fatal one.
    QString why = text.section('\n', 0, 0);
    for (const auto& m : g_guard->held)
      if (m.category.startsWith("qt.qpa")) {
        why = m.text.section('\n', 0, 0);
        break;
      }
    const std::string line =
        NoDisplayLine(g_guard->program, "the window system did not start: " + why.toStdString());
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  g_guard->held.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

}  // namespace

std::string MissingDisplay(const TEnvLookup& env, const std::string& platformArg) {
  std::string platforms = platformArg;
  if (platforms.empty() && IsSet(env, "QT_QPA_PLATFORM")) platforms = env("QT_QPA_PLATFORM");
  if (platforms.empty()) {
    // Qt's choice on this desktop: X11, or Wayland where a session offers it.
    if (IsSet(env, "DISPLAY") || IsSet(env, "WAYLAND_DISPLAY")) return {};
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  // A list separated by ';' is tried in order: one that can start is enough.
  std::vector<std::string> unset;
  std::string_view rest = platforms;
  while (true) {
    const auto semicolon = rest.find(';');
    const std::string_view one = rest.substr(0, semicolon);
    if (!one.empty()) {
      const std::string variable = Unset(env, one);
      if (variable.empty()) return {};
      if (std::find(unset.begin(), unset.end(), variable) == unset.end()) unset.push_back(variable);
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  if (unset.empty()) return {};
  const std::string why = unset.size() == 1
                              ? unset[0] + " is not set"
                              : "neither " + unset[0] + " nor " + unset[1] + " is set";
  return why + (platformArg.empty() ? " (QT_QPA_PLATFORM=" : " (-platform ") + platforms + ")";
}

std::string NoDisplayLine(const std::string& program, const std::string& why) {
  return program + ": needs a graphical display, but " + why + "; start it in a desktop session\n";
}

TDisplayGuard::TDisplayGuard(const char* program, int argc, char** argv) {
  std::string platformArg;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      platformArg = argv[i + 1];
  const std::string why =
      MissingDisplay([](const char* name) { return std::getenv(name); }, platformArg);
  if (!why.empty()) {
    std::fputs(NoDisplayLine(program, why).c_str(), stderr);
    std::exit(1);
  }
  g_guard = new TGuardState{program, {}, nullptr};
  g_guard->previous = qInstallMessageHandler(HoldingHandler);
  m_active = true;
}

TDisplayGuard::~TDisplayGuard() { Started(); }

void TDisplayGuard::Started() {
  if (!m_active) return;
  m_active = false;
  qInstallMessageHandler(g_guard->previous);
  TGuardState* state = g_guard;
  g_guard = nullptr;
  for (const auto& m : state->held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  delete state;
}

}  // namespace ruva::platform
