/*
 * Triggers the Measure entry on the real form and reads the report pane, to check that the table
 * arrives there whole and readable. The first two tests write samples and cursors into the form's
 * state, trigger the entry and compare the pane with MeasureReport called directly on the same
 * state. The second also measures each line in the pane's own font. The last looks at the entry's
 * place in the menu.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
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
  // Cursor 1 lies after cursor 2 on purpose, as the report must cover 0 to 63 in either order.
  f.State.Cursor1 = 63;
  f.State.Cursor2 = 0;
  f.Measure1->trigger();
  ASSERT_TRUE(f.Memo1->isVisible());
  const QStringList lines = f.Memo1->toPlainText().split('\n');
  const auto expected = measure::MeasureReport(f.State, 0, 63);
  // Must stop on a mismatch, because the loop below indexes the pane's lines by the report's.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(), expected[i]);
  // Eight samples of 10 us make a period of 80 us, hence 12.5 kHz.
  EXPECT_EQ(lines[12].toStdString(), "CH 0     8     7        80   12.5kHz  50.0%");
  EXPECT_EQ(lines[23].toStdString(), "CH 0     320       40      40     320       40      40");
}

// The slowest microsecond clock over the whole buffer gives the widest
// numbers; no line of the table wraps in the pane.
TEST_F(MeasureWindow, TheWidestTableFitsThePaneWithoutWrapping) {
  TForm1& f = Make();
  Choose(f.ComboBox1, 8);  // "500 us"
  // CH 0 is low at sample 1000 alone, CH 1 toggles at each sample and CH 2 is high at every third.
  for (int i = 0; i < kSampleCount; ++i)
    f.State.Samples[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>((i != 1000 ? 0x01 : 0) | (i % 2 ? 0x02 : 0) | (i % 3 ? 0 : 0x04));
  f.State.Cursor1 = 0;
  f.State.Cursor2 = kSampleCount - 1;
  f.Measure1->trigger();
  ASSERT_TRUE(f.Memo1->isVisible());
  const QFontMetricsF metrics(f.Memo1->font());
  // The document keeps its margin on both sides inside the viewport, so text has that much less
  // room.
  const double room = f.Memo1->viewport()->width() - 2 * f.Memo1->document()->documentMargin();
  const QStringList lines = f.Memo1->toPlainText().split('\n');
  EXPECT_EQ(lines.size(),
            static_cast<qsizetype>(measure::MeasureReport(f.State, 0, kSampleCount - 1).size()));
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
  // The old table's 65 characters did not fit.
  EXPECT_GT(metrics.horizontalAdvance(QString(65, 'X')), room);
  EXPECT_NE(f.Memo1->toPlainText().indexOf("1024000"), -1);  // 2048 samples of 500 us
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
