// The bad-input table of the command-line programs, run as processes:
// options out of range and files of every wrong kind give a message that
// names the program, a non-zero exit, no hang, and no file changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hardening/BadInput.h"
#include "hardening/Process.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

struct TRow {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the bad thing's path
  int exitCode;                   // expected
  EBadKind kind = EBadKind::Empty;
  bool makeBad = false;  // put a bad thing of kind at "@"
};

std::string Program(const char* name) {
  return (std::filesystem::path(RUVA_BIN_DIR) / name).string();
}

void RunRow(const char* program, const TRow& row) {
  TTempDir dir;
  const std::string bad = dir.File("bad");
  std::unique_ptr<TWatchedFifo> fifo;
  if (row.makeBad) fifo = MakeBad(row.kind, bad, std::string(2329, '\x01'), '\xFF');
  std::vector<std::string> args = row.args;
  for (auto& a : args)
    if (a == "@") a = bad;
  const auto before = FolderSnapshot(dir.Path());

  TTempDir scratch;
  const TRunResult r = RunProgram(Program(program), args, dir.Path(), scratch.Path());
  EXPECT_FALSE(r.timedOut) << "hung";
  EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
  EXPECT_EQ(r.err.rfind(std::string(program) + ": ", 0), 0u)
      << "the message names the program: '" << r.err << "'";
  EXPECT_LT(r.err.size(), 2000u) << "one message, not a flood";
  EXPECT_EQ(FolderSnapshot(dir.Path()), before) << "a file changed";
  if (fifo) EXPECT_FALSE(fifo->Opened()) << "a FIFO was opened: without a peer that hangs";
}

class SimBadInput : public ::testing::TestWithParam<TRow> {};
TEST_P(SimBadInput, MessageExitNothingChanged) { RunRow("ruva-sim", GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, SimBadInput,
    ::testing::Values(
        TRow{"ComZero", {"--com", "0"}, 2}, TRow{"ComFive", {"--com=5"}, 2},
        TRow{"ComWord", {"--com", "two"}, 2}, TRow{"ComHuge", {"--com", "99999999999999999999"}, 2},
        TRow{"Scene", {"--scene", "nope"}, 2}, TRow{"Fault", {"--fault", "nope"}, 2},
        TRow{"MissingValue", {"--fault"}, 2}, TRow{"Unknown", {"--bogus"}, 2},
        TRow{"EmptyPortsFile", {"--ports-file", ""}, 2}, TRow{"PacingValue", {"--no-pacing=1"}, 2},
        TRow{"PortsFileDirectory", {"--ports-file", "@"}, 1, EBadKind::Directory, true},
        TRow{"PortsFileFifo", {"--ports-file", "@"}, 1, EBadKind::Fifo, true},
        TRow{"PortsFileDevice", {"--ports-file", "@"}, 1, EBadKind::Device, true},
        TRow{"PortsFileOversized", {"--ports-file", "@"}, 1, EBadKind::Oversized, true},
        TRow{"PortsFileInNoFolder", {"--ports-file", "no/such/folder/RUVA.PORTS"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::test
