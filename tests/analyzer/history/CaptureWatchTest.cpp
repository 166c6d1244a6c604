// Conditions decided on captures one after the other, and the entries that
// the window keeps and shows again.

#include <gtest/gtest.h>
#include <malloc.h>

#include <set>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/history/CaptureWatch.h"
#include "analyzer/history/VaryingConditions.h"
#include "analyzer/srd/DecoderLines.h"
#include "sim/Scenes.h"

namespace ruva::analyzer::history {
namespace {

using test::TVaryingCase;

// Capture n of the varying scene, sampled from a point that moves on by
// 3.17 ms a capture, as arms at different times would.
TAnalyzerState VaryingCapture(int n, std::uint8_t clockIndex) {
  const auto scene = ruva::sim::MakeVaryingScene(n);
  TAnalyzerState s;
  ApplyClockRow(s, clockIndex);
  const std::int64_t stepNs = kClockTable[clockIndex].sampleTimeUs * 1000LL;
  const std::int64_t from = 3'170'000LL * n + 500;
  for (int i = 0; i < kSampleCount; ++i)
    s.Samples[static_cast<std::size_t>(i)] = scene.At(from + stepNs * i);
  s.Cursor1 = s.Cursor2 = 1000;  // a condition reads the whole buffer, wherever the cursors are
  return s;
}

class VaryingScene : public ::testing::TestWithParam<TVaryingCase> {};

// The decoders of a row's choice, read as the window reads them.
TExtraReport DecodersOf(const TVaryingCase& c) {
  if (!*c.choice) return {};
  const auto choice = srd::ParseChoice(c.choice);
  EXPECT_TRUE(choice.Ok());
  return [choice = choice.Value()](const TCapture& s,
                                   TSampleRange range) -> TResult<std::vector<std::string>> {
    return srd::DecodeLineTexts(s, range, choice.Active(), choice.shown);
  };
}

TEST_P(VaryingScene, StopsAtTheCaptureThatMeetsTheCondition) {
  const TVaryingCase& c = GetParam();
  auto rule = TStopRule::Make(c.condition);
  ASSERT_TRUE(rule.Ok());
  TCaptureWatch watch(rule.Value(), c.reports, DecodersOf(c));
  int metAt = 0;
  std::string why;
  TAnalyzerState last;
  for (int n = 1; n <= c.max && metAt == 0; ++n) {
    last = VaryingCapture(n, static_cast<std::uint8_t>(c.clockIndex));
    auto verdict = watch.Next(CaptureOf(last));
    if (*c.failure) {
      ASSERT_FALSE(verdict) << "a failed decode is never \"not met\"";
      EXPECT_NE(verdict.Error().find(c.failure), std::string::npos) << verdict.Error();
      return;
    }
    ASSERT_TRUE(verdict) << verdict.Error();
    if (auto met = verdict.Value()) metAt = n, why = *met;
  }
  if (c.metAt < 0) {
    ASSERT_GT(metAt, 0);
    EXPECT_EQ(EdgesPerChannel(last.Samples)[static_cast<std::size_t>(c.condition.channel)], 0);
  } else {
    EXPECT_EQ(metAt, c.metAt) << why;
  }
  EXPECT_NE(why.find(c.met), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Conditions, VaryingScene, ::testing::ValuesIn(test::VaryingCases()),
                         test::CaseName);

TEST(CaptureWatch, ChangeStartsAgainAfterRestartAndReadsTheChosenReports) {
  TCaptureWatch watch(TStopRule::Make({EStopKind::Change, "", 0, 2}).Value(), {EReportKind::I2c});
  TAnalyzerState a = VaryingCapture(1, 3);
  EXPECT_FALSE(watch.Next(CaptureOf(a)).Value());
  EXPECT_FALSE(watch.Next(CaptureOf(a)).Value());  // the same capture again
  watch.Restart();
  EXPECT_FALSE(watch.Next(CaptureOf(VaryingCapture(2, 3)))
                   .Value());  // the first after a restart never stops
  // The same samples under another clock: only the report's times differ.
  TAnalyzerState b = VaryingCapture(2, 3);
  ApplyClockRow(b, 4);
  const auto met = watch.Next(CaptureOf(b)).Value();
  ASSERT_TRUE(met);
  EXPECT_EQ(*met, "differs from the capture before in its report");
}

TEST(CaptureWatch, ReportsCoverTheWholeBufferAndTheFirstDecodedLineSkipsHeaders) {
  const TAnalyzerState s = VaryingCapture(1, 3);  // cursors both at 1000
  const auto report = WholeReport(CaptureOf(s), {EReportKind::I2c, EReportKind::Lcd}).Value();
  ASSERT_GE(report.size(), 10u);
  EXPECT_EQ(report.front(), "* I2C-ANALYZER");
  EXPECT_NE(std::find(report.begin(), report.end(), "* END"), report.end());
  const std::string first = FirstDecodedLine(report);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first[0], '*');
  EXPECT_EQ(FirstDecodedLine({"* I2C-ANALYZER", "", "* END"}), "");
  // The extra report (the decoders) comes after the named ones.
  const auto withExtra = WholeReport(
      CaptureOf(s), {}, [](const TCapture&, TSampleRange w) -> TResult<std::vector<std::string>> {
        return std::vector<std::string>{std::to_string(w.first) + ".." + std::to_string(w.last)};
      });
  EXPECT_EQ(withExtra.Value(), std::vector<std::string>{"0..2047"});
}

TEST(CaptureWatch, AnEntryShowsAgainWithTheSettingsItWasMadeWith) {
  TAnalyzerState s = VaryingCapture(3, 5);
  s.SourceMode = 8;  // a test pattern: kept as the mode the window returns to
  s.Remarks = "bench run";
  const TCaptureEntry e =
      EntryOfState(s, ECaptureSource::AutoRepeat, 1'700'000'000'000, "XXXXXX01", 5, 4);
  EXPECT_EQ(e.sourceMode, 0);
  EXPECT_EQ(e.remarks, "bench run");
  EXPECT_FALSE(e.summary.empty());
  const TAnalyzerState back = StateOfEntry(e);
  EXPECT_EQ(back.Samples, s.Samples);
  EXPECT_EQ(back.SampleTime, 50);
  EXPECT_EQ(back.TriggerValue & ~back.TriggerMask, 0x01);
  EXPECT_EQ(back.Cursor1, 0);
  EXPECT_EQ(back.Cursor2, kSampleCount - 1);
  const auto record = RecordOfEntry(e, 10, 20, 5, 300);
  EXPECT_EQ(record.TriggerText.Str(), "XXXXXX01");
  EXPECT_EQ(record.PreTriggerIndex, 4);
  EXPECT_EQ(record.ViewLast, 300);
  const auto parsed = files::ParseCaptureRecord(files::EncodeCaptureRecord(record));
  ASSERT_TRUE(parsed.Record) << files::DescribeRecordError(parsed.Error);
  EXPECT_EQ(parsed.Record->Remarks.Str(), "bench run");
  TCaptureEntry ext = e;
  ext.SetTriggerText("  EXT.  ");
  EXPECT_EQ(RecordOfEntry(ext).TriggerText.Str(), "  EXT.  ");
}

// The summary tells captures apart: the I2C frames, not the report's first line.
TEST(CaptureWatch, TheSummaryGivesTheFramesOrTheDecodersFirstLine) {
  std::set<std::string> summaries;
  for (int n = 1; n <= 7; ++n) {
    const TCaptureEntry e =
        EntryOfState(VaryingCapture(n, 3), ECaptureSource::AutoRepeat, 0, "XXXXXXXX", 3, 1);
    EXPECT_EQ(e.summary.find("START"), std::string::npos) << e.summary;
    EXPECT_LE(e.summary.size(), 124u) << e.summary;
    summaries.insert(e.summary);
    if (n == 7) {
      EXPECT_NE(e.summary.find("A0 NACK"), std::string::npos)
          << "the address 0x50 was not acknowledged: " << e.summary;
    }
  }
  EXPECT_GE(summaries.size(), 2u);
  EXPECT_EQ(summaries.count(
                EntryOfState(VaryingCapture(7, 3), ECaptureSource::Start, 0, "", 3, 1).summary),
            1u);
  // No I2C: the decoders' first line when they were read, else the edges.
  TAnalyzerState quiet;
  for (int i = 0; i < kSampleCount; ++i)
    quiet.Samples[static_cast<std::size_t>(i)] = (i / 100) % 2 ? 0x04 : 0;
  EXPECT_EQ(
      EntryOfState(quiet, ECaptureSource::Start, 0, "", 3, 1, {"uart-1: 41", "uart-1: 42"}).summary,
      "uart-1: 41");
  EXPECT_EQ(EntryOfState(quiet, ECaptureSource::Start, 0, "", 3, 1).summary.rfind("edges", 0), 0u);
}

TEST(CaptureWatch, SaveAllRemarksSayWhichEntryAndWhatItMet) {
  TCaptureEntry e;
  e.number = 12;
  e.source = ECaptureSource::AutoRepeat;
  e.condition = "a pulse shorter than 5 samples on CH2";
  e.met = "glitch on CH2: low for 2 samples at sample 850";
  EXPECT_EQ(SavedRemark(e),
            "History #12, AUTO-REPT until a pulse shorter than 5 samples on CH2: met glitch on "
            "CH2: low for 2 samples "
            "at sample 850");
  e.remarks = "bench run";
  e.met.clear();
  EXPECT_EQ(SavedRemark(e),
            "bench run\r\nHistory #12, AUTO-REPT until a pulse shorter than 5 samples on CH2");
  e.remarks = std::string(250, 'r');
  EXPECT_EQ(SavedRemark(e).substr(250), "\r\nHis");  // cut to what the file holds
  e.remarks = std::string(254, 'r');
  const std::string cut = SavedRemark(e);
  EXPECT_EQ(cut, e.remarks);  // no CR without its LF
  const auto record = files::ParseCaptureRecord(files::EncodeCaptureRecord([&] {
    auto r = RecordOfEntry(e);
    r.Remarks = cut;
    return r;
  }()));
  ASSERT_TRUE(record.Record);
}

TEST(CaptureWatch, SaveAllNamesCarryTheEntryNumber) {
  EXPECT_EQ(NumberedFileName("/tmp/RUN.DAT", 7), "/tmp/RUN0007.DAT");
  EXPECT_EQ(NumberedFileName("/tmp/a.b/RUN", 12345), "/tmp/a.b/RUN12345");
  EXPECT_EQ(NumberedFileName("run.x.DAT", 1), "run.x0001.DAT");
}

// Live heap bytes; 0 where the allocator does not tell (the sanitizers' own).
std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST(CaptureHistoryMemory, AFullHistoryOfEntriesTakesUnderFiveMegabytesAndStaysFlat) {
  const TAnalyzerState s = VaryingCapture(4, 3);
  TCaptureEntry e = EntryOfState(s, ECaptureSource::AutoRepeat, 0, "XXXXXXXX", 3, 1);
  e.met = "glitch on CH2: low for 2 samples at sample 850";  // longer than a string keeps in place
  const std::size_t before = HeapInUse();
  if (before == 0) GTEST_SKIP() << "the allocator gives no count here";
  {
    TCaptureHistory h;
    for (std::size_t i = 0; i < h.Capacity(); ++i) h.Add(e);
    const std::size_t full = HeapInUse();
    EXPECT_LT(full - before, 5u << 20);
    for (int i = 0; i < 2000; ++i) h.Add(e);
    const std::size_t after = HeapInUse();
    EXPECT_LT(after > full ? after - full : 0, 64u << 10) << full - before << " bytes when full";
  }
}

}  // namespace
}  // namespace ruva::analyzer::history
