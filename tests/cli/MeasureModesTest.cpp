// Measure on a capture of every source mode, one row a mode, the same table
// three ways: the core's report of the loaded file, the window's Analyze >
// Measure and `ruva-cli measure` on the file the window saved. With an
// external clock and in STATE a sample has no duration, so times are counted
// in samples there; with the internal clock they are in the read-outs' unit.

#include <QAction>
#include <QPlainTextEdit>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/measure/Measurements.h"
#include "cli/CliFixture.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TAnalyzerState;
using ruva::analyzer::TForm1;

// What the report shows of CH 0, a square wave of 8 samples.
struct TModeRows {
  const char* unitLine;
  const char* edgeRow;
  const char* pulseRow;
};
constexpr TModeRows kInUs{"* Times in us", "CH 0     8     7       160   6.25kHz  50.0%",
                          "CH 0     640       80      80     640       80      80"};
constexpr TModeRows kInMs{"* Times in ms", "CH 0     8     7        16    62.5Hz  50.0%",
                          "CH 0      64        8       8      64        8       8"};
constexpr TModeRows kInSamples{"* Times in samples", "CH 0     8     7         8  0.125/Sp  50.0%",
                               "CH 0      32        4       4      32        4       4"};

struct TModeCase {
  const char* name;
  int mode;   // reached by the mode's button, as the user does
  int clock;  // list position chosen before
  TModeRows rows;
};

class MeasureModes : public ruva::test::FilesFixture,
                     public ::testing::WithParamInterface<TModeCase> {};

TEST_P(MeasureModes, CountSamplesWhereASampleHasNoTime) {
  const TModeCase& c = GetParam();
  TForm1& f = MakeFiles();
  Choose(f.ComboBox1, c.clock);
  QWidget* buttons[] = {nullptr,        f.RadioButton3, f.RadioButton4,
                        f.RadioButton1, f.RadioButton2, f.RadioButton5};
  if (buttons[c.mode]) Click(buttons[c.mode]);
  ASSERT_EQ(f.State.SourceMode, c.mode);
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    f.State.Samples[static_cast<std::size_t>(i)] = (i / 4) % 2;
  f.State.Cursor1 = 63;
  f.State.Cursor2 = 0;

  f.Measure1->trigger();
  const std::string window = f.Memo1->toPlainText().toStdString() + "\n";
  const std::string path = dir.File("mode.DAT");
  SaveAs(path);
  ASSERT_TRUE(boxes.shown.empty());

  const auto cli = ruva::test::RunCli({"measure", path});
  EXPECT_EQ(cli.status, 0) << cli.err;

  const std::string bytes = dir.Read("mode.DAT");
  const auto parsed = ruva::analyzer::files::ParseCaptureRecord(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(parsed.Record);
  TAnalyzerState loaded;
  ruva::analyzer::files::ApplyCaptureRecordToState(*parsed.Record, loaded);
  const auto core = ruva::analyzer::measure::MeasureReport(loaded, loaded.Cursor1, loaded.Cursor2);

  ASSERT_GE(core.size(), 24u);
  EXPECT_EQ(core[2], c.rows.unitLine);
  EXPECT_EQ(core[12], c.rows.edgeRow);
  EXPECT_EQ(core[23], c.rows.pulseRow);
  EXPECT_EQ(window, ruva::test::Printed(core));
  EXPECT_EQ(cli.out, ruva::test::Printed(core));
}

INSTANTIATE_TEST_SUITE_P(EverySourceMode, MeasureModes,
                         ::testing::Values(TModeCase{"internalClock", 0, 4, kInUs},
                                           TModeCase{"internalClockMs", 0, 10, kInMs},
                                           TModeCase{"extClockRising", 1, 4, kInSamples},
                                           TModeCase{"extClockFalling", 2, 4, kInSamples},
                                           TModeCase{"extTriggerRising", 3, 4, kInUs},
                                           TModeCase{"extTriggerFalling", 4, 10, kInMs},
                                           TModeCase{"state", 5, 4, kInSamples}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::cli
