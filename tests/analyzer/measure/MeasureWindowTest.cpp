#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "analyzer/FormFixture.h"
#include "analyzer/measure/Measurements.h"

namespace ruva::analyzer {
namespace {

class MeasureWindow : public test::FormFixture {};

TEST_F(MeasureWindow, FillsThePaneWithTheTableForTheCursors) {
  TForm1& f = Make();
  for (int i = 0; i < kSampleCount; ++i) f.State.Samples[static_cast<std::size_t>(i)] = (i / 4) % 2;
  f.State.Cursor1 = 63;
  f.State.Cursor2 = 0;
  f.Measure1->trigger();
  ASSERT_TRUE(f.Memo1->isVisible());
  const QStringList lines = f.Memo1->toPlainText().split('\n');
  const auto expected = measure::MeasureReport(f.State, 0, 63);
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(), expected[i]);
  EXPECT_EQ(lines[12].toStdString(),
            "CH 0  8     7     320us     320us     80us      12.5kHz     50.0%");
}

TEST_F(MeasureWindow, ComesAfterTheDesignedEntriesOfAnalyze) {
  TForm1& f = Make();
  const QList<QAction*> items = f.Analyze->actions();
  const auto copy = items.indexOf(f.Copy1);
  const auto measure = items.indexOf(f.Measure1);
  ASSERT_GE(copy, 0);
  EXPECT_GT(measure, copy);
  EXPECT_TRUE(items[copy + 1]->isSeparator());
}

}  // namespace
}  // namespace ruva::analyzer
