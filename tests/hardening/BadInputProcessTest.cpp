// The bad-input table of the command-line programs, run as processes:
// options out of range and files of every wrong kind give a message that
// names the program, a non-zero exit, no hang, and no file changed.
#include <gtest/gtest.h>

#include <algorithm>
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
  bool makeBad = false;   // put a bad thing of kind at "@"
  bool withGood = false;  // put a valid capture file at "good.DAT"
};

std::string Program(const char* name) {
  return (std::filesystem::path(RUVA_BIN_DIR) / name).string();
}

void RunRow(const char* program, const TRow& row) {
  TTempDir dir;
  const std::string bad = dir.File("bad");
  std::unique_ptr<TWatchedFifo> fifo;
  if (row.makeBad) fifo = MakeBad(row.kind, bad, GoodCaptureRecord(), '\xFF');
  if (row.withGood) WriteBytes(dir.File("good.DAT"), GoodCaptureRecord());
  std::vector<std::string> args = row.args;
  for (auto& a : args)
    if (a == "@") a = bad;
  const auto before = FolderSnapshot(dir.Path());

  TTempDir scratch;
  const TRunResult r = RunProgram(Program(program), args, dir.Path(), scratch.Path());
  EXPECT_FALSE(r.timedOut) << "hung";
  EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
  EXPECT_TRUE(r.err.rfind(std::string(program) + ": ", 0) == 0 ||
              r.err.rfind(std::string("usage: ") + program, 0) == 0)
      << "the message names the program: '" << r.err << "'";
  EXPECT_LT(r.err.size(), 2000u) << "one message, not a flood";
  EXPECT_EQ(FolderSnapshot(dir.Path()), before) << "a file changed";
  // A serial port is opened without blocking (and then refused), so only a
  // FIFO in place of a file must never be opened.
  const bool namedAsPort = std::find(row.args.begin(), row.args.end(), "--port") != row.args.end();
  if (fifo && !namedAsPort) {
    EXPECT_FALSE(fifo->Opened()) << "a FIFO was opened: without a peer that hangs";
  }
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

std::vector<TRow> CliRows() {
  std::vector<TRow> rows = {
      {"NoCommand", {}, 2},
      {"UnknownCommand", {"bogus"}, 2},
      {"NoFile", {"i2c"}, 2},
      {"TwoFiles", {"export", "a.DAT", "b.DAT", "--csv", "x.csv"}, 2},
      {"CountZero", {"capture", "--port", "COM2", "--count", "0", "-o", "x.DAT"}, 2},
      {"CountTooMany", {"capture", "--port", "COM2", "--count", "10000", "-o", "x.DAT"}, 2},
      {"ModeSix", {"capture", "--port", "COM2", "--mode", "6", "-o", "x.DAT"}, 2},
      {"TestPattern", {"capture", "--port", "COM2", "--test-pattern", "zebra", "-o", "x.DAT"}, 2},
      {"Clock", {"capture", "--port", "COM2", "--clock", "3 us", "-o", "x.DAT"}, 2},
      {"Pretrigger", {"capture", "--port", "COM2", "--pretrigger", "99,0 %", "-o", "x.DAT"}, 2},
      {"TriggerWord", {"capture", "--port", "COM2", "--trigger", "10201", "-o", "x.DAT"}, 2},
      {"Remark",
       {"capture", "--port", "COM2", "--remark", std::string(256, 'r'), "-o", "x.DAT"},
       2},
      {"NoOutput", {"capture", "--port", "COM2"}, 2},
      {"CursorsOutside",
       {"dump", "good.DAT", "--cursors", "0,2048"},
       2,
       EBadKind::Empty,
       false,
       true},
      {"CursorsWord", {"i2c", "good.DAT", "--cursors", "a,b"}, 2, EBadKind::Empty, false, true},
  };
  // Every command that reads a capture file, on every wrong kind of file.
  static const char* const readers[] = {"i2c", "lcd", "dump", "measure", "info", "export"};
  static std::vector<std::string> names;
  names.reserve(64);
  for (const char* cmd : readers) {
    for (EBadKind kind : kAllBadKinds) {
      names.push_back(std::string(cmd) + "_" + BadKindName(kind));
      TRow row{names.back().c_str(), {cmd, "@"}, 4, kind, true};
      if (std::string(cmd) == "export") row.args = {cmd, "@", "--csv", "out.csv"};
      rows.push_back(row);
    }
  }
  // Outputs and ports that are not what they must be.
  for (EBadKind kind : {EBadKind::Directory, EBadKind::Fifo, EBadKind::Device}) {
    names.push_back(std::string("exportTo_") + BadKindName(kind));
    rows.push_back(
        {names.back().c_str(), {"export", "good.DAT", "--vcd", "@"}, 4, kind, true, true});
    names.push_back(std::string("captureFrom_") + BadKindName(kind));
    rows.push_back(
        {names.back().c_str(), {"capture", "--port", "@", "-o", "x.DAT"}, 3, kind, true});
    names.push_back(std::string("pulseOn_") + BadKindName(kind));
    rows.push_back({names.back().c_str(), {"pulse", "--port", "@", "--start"}, 3, kind, true});
  }
  return rows;
}

class CliBadInput : public ::testing::TestWithParam<TRow> {};
TEST_P(CliBadInput, MessageExitNothingChanged) { RunRow("ruva-cli", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, CliBadInput, ::testing::ValuesIn(CliRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A COMn port through a RUVA.PORTS that cannot be used: the file is named on
// the error output with the default device, which is then tried (and here
// refused: /dev/ttyS1 is no port of the test machine).
class CliBadPortMap : public ::testing::TestWithParam<EBadKind> {};

TEST_P(CliBadPortMap, NamesTheFileAndTheDefaultDevice) {
  TTempDir dir;
  const auto fifo = MakeBad(GetParam(), dir.File("RUVA.PORTS"), "/nonexistent/ruva-com1\n", '/');
  TTempDir scratch;
  const TRunResult r = RunProgram(Program("ruva-cli"), {"capture", "--port", "COM2", "-o", "x.DAT"},
                                  dir.Path(), scratch.Path());
  EXPECT_FALSE(r.timedOut) << "hung";
  EXPECT_NE(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.rfind("ruva-cli: RUVA.PORTS ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("; COM-2 is /dev/ttyS1\n"), std::string::npos) << r.err;
  if (fifo) {
    EXPECT_FALSE(fifo->Opened()) << "a FIFO was opened: without a peer that hangs";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliBadPortMap,
                         ::testing::Values(EBadKind::Oversized, EBadKind::Directory, EBadKind::Fifo,
                                           EBadKind::Device),
                         [](const auto& info) { return std::string(BadKindName(info.param)); });

// The window programs as the desktop starts them, in a folder whose RUVA.CFG
// or RUVA.PORTS is bad: they start and keep running (a crash or an early exit
// would end them before the limit), and change no file. Their messages are
// checked in-process (BadInputWindowsTest.cpp).
struct TWindowRow {
  const char* program;
  const char* file;
  EBadKind kind;
};

class WindowProgramBadInput : public ::testing::TestWithParam<TWindowRow> {};

TEST_P(WindowProgramBadInput, StartsAndChangesNothing) {
  const TWindowRow& row = GetParam();
  TTempDir dir;
  if (std::string(row.file) != "RUVA.CFG") dir.Write("RUVA.CFG", "\x01");
  if (std::string(row.file) != "RUVA.PORTS")
    dir.Write("RUVA.PORTS", "/nonexistent/ruva-com1\n/nonexistent/ruva-com2\n");
  const auto fifo = MakeBad(row.kind, dir.File(row.file), "\x01", '\x01');
  const auto before = FolderSnapshot(dir.Path());
  TTempDir scratch;
  const TRunResult r = RunProgram(Program(row.program), {}, dir.Path(), scratch.Path(), 1500);
  EXPECT_TRUE(r.timedOut) << row.program << " ended early with " << r.exitCode << ": " << r.err;
  EXPECT_EQ(FolderSnapshot(dir.Path()), before);
  if (fifo) {
    EXPECT_FALSE(fifo->Opened()) << "a FIFO was opened: without a peer that hangs";
  }
}

std::vector<TWindowRow> WindowRows() {
  std::vector<TWindowRow> rows;
  for (const char* program : {"RUVA21", "TAKT01"})
    for (const char* file : {"RUVA.CFG", "RUVA.PORTS"})
      for (EBadKind kind : {EBadKind::Empty, EBadKind::Oversized, EBadKind::Random,
                            EBadKind::Directory, EBadKind::Fifo, EBadKind::Device})
        rows.push_back({program, file, kind});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowProgramBadInput, ::testing::ValuesIn(WindowRows()),
                         [](const auto& info) {
                           std::string name = std::string(info.param.program) + "_" +
                                              info.param.file + "_" + BadKindName(info.param.kind);
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
}  // namespace ruva::test
