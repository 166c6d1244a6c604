// The window programs started without a display: one line that says so and
// which variable is not set, status 1, no abort and no core dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardening/Process.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

struct TNoDisplayCase {
  const char* name;
  std::vector<std::string> env;  // the whole environment besides PATH and HOME
  std::string says;              // what the line says after "needs a graphical display, but "
};

class NoDisplay : public ::testing::TestWithParam<TNoDisplayCase> {};

TEST_P(NoDisplay, BothWindowsSaySoInOneLineAndExitWithStatusOne) {
  const TNoDisplayCase& c = GetParam();
  TTempDir dir;
  for (const char* program : {"RUVA21", "TAKT01"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> args = {"-i", "PATH=/usr/bin:/bin", "HOME=" + dir.Path()};
    args.insert(args.end(), c.env.begin(), c.env.end());
    args.push_back(std::string(RUVA_BIN_DIR) + "/" + program);
    const TRunResult r = RunProgram("/usr/bin/env", args, dir.Path(), dir.Path(), 30000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;  // -1: ended by a signal (Qt's abort)
    const std::string start = std::string(program) + ": needs a graphical display, but ";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_EQ(dir.Read("RUVA.CFG"), "") << "nothing started, nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(
        TNoDisplayCase{"NoVariables", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        TNoDisplayCase{"X11Chosen", {"QT_QPA_PLATFORM=xcb"}, "DISPLAY is not set"},
        TNoDisplayCase{"WaylandChosen", {"QT_QPA_PLATFORM=wayland"}, "WAYLAND_DISPLAY is not set"},
        // Set, but no server there: Qt's fatal error becomes the same line.
        TNoDisplayCase{"NoServerBehindDisplay",
                       {"DISPLAY=:4711", "QT_QPA_PLATFORM=xcb"},
                       "the window system did not start: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::test
