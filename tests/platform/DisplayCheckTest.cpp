// Which environment has a display for Qt to start on, and what the window
// programs say when it has none.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/DisplayCheck.h"

namespace ruva::platform {
namespace {

// An empty platformArg means that no platform was given on the command line. The expected text is
// the middle part of the line that NoDisplayLine completes.
struct TEnvCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::string platformArg;
  std::string missing;  // empty: a display is to be had
};

class MissingDisplayCases : public ::testing::TestWithParam<TEnvCase> {};

TEST_P(MissingDisplayCases, NameTheVariableThatIsNotSet) {
  const TEnvCase& c = GetParam();
  // Answers as getenv does, with null for a variable that is absent and an empty string for one
  // that is set to nothing, so a case can tell the two apart without touching the real
  // environment.
  const auto env = [&](const char* name) -> const char* {
    const auto it = c.env.find(name);
    return it == c.env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(MissingDisplay(env, c.platformArg), c.missing);
}

// With no platform chosen, either display variable is enough. A chosen platform needs its own: xcb
// is not helped by WAYLAND_DISPLAY, nor wayland-egl by DISPLAY. Options after a colon do not
// matter, and a list separated by semicolons fails when none of its entries can start, naming the
// variables in list order. Platforms such as offscreen need no display.
const TEnvCase kEnvironments[] = {
    {"Nothing", {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"EmptyIsUnset", {{"DISPLAY", ""}}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"X11", {{"DISPLAY", ":0"}}, "", ""},
    {"WaylandSession", {{"WAYLAND_DISPLAY", "wayland-0"}}, "", ""},
    {"XcbWithoutDisplay",
     {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     "",
     "DISPLAY is not set (QT_QPA_PLATFORM=xcb)"},
    {"WaylandWithoutItsDisplay",
     {{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":0"}},
     "",
     "WAYLAND_DISPLAY is not set (QT_QPA_PLATFORM=wayland-egl)"},
    {"XcbWithOptions", {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, "", ""},
    {"FallbackListOneCanStart", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, "", ""},
    {"FallbackListNoneCanStart",
     {{"QT_QPA_PLATFORM", "wayland;xcb"}},
     "",
     "neither WAYLAND_DISPLAY nor DISPLAY is set (QT_QPA_PLATFORM=wayland;xcb)"},
    {"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, "", ""},
    {"Minimal", {{"QT_QPA_PLATFORM", "minimal"}}, "", ""},
    {"Vnc", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, "", ""},
    {"PlatformArgumentWins",
     {{"QT_QPA_PLATFORM", "offscreen"}},
     "xcb",
     "DISPLAY is not set (-platform xcb)"},
    {"PlatformArgumentOffscreen", {}, "offscreen", ""},
};
// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Environments, MissingDisplayCases, ::testing::ValuesIn(kEnvironments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoDisplayLine, OneLineNamingTheProgram) {
  // The reason is inserted unchanged after "but", so what MissingDisplay returns has to read as a
  // clause without a final stop.
  EXPECT_EQ(NoDisplayLine("TAKT01", "DISPLAY is not set (QT_QPA_PLATFORM=xcb)"),
            "TAKT01: needs a graphical display, but DISPLAY is not set (QT_QPA_PLATFORM=xcb); "
            "start it in a desktop session\n");
}

}  // namespace
}  // namespace ruva::platform
