// The Analyze menu's I2C and LCD items on the real window: the pane shows the
// report line for line, remark editing ends, and nothing else changes.

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>

#include "analyzer/FormFixture.h"
#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"

namespace ruva::analyzer {
namespace {

// Triggers the I2C and LCD menu items on a real form and compares the pane with the text the
// decoders give for the same state. The expected report comes from calling the decoder directly,
// so these tests cover how the window shows it and what it leaves alone, not the decoding itself.
// Samples and cursors are put straight into the form's state before an item is triggered.
QString Joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const auto& l : lines) list << QString::fromStdString(l);
  return list.join('\n');
}

class ReportWindow : public ruva::test::FormFixture {
 protected:
  TForm1& f = Make();

  void LoadI2cWrite() {
    test::TI2cWriter bus;
    bus.Idle(10);
    bus.Start();
    bus.Frame(0xA0, false);
    bus.Frame(0x41, false);
    bus.Stop();
    bus.ClockLow(5);
    // The state is only a carrier for the samples; its cursors aren't copied, so each test sets
    // its own range.
    const auto s = test::StateWith(bus.Samples(), 0, 0);
    f.State.Samples = s.Samples;
  }
};

TEST_F(ReportWindow, BothItemsAreEnabledUnderAnalyze) {
  EXPECT_TRUE(f.I2C1->isEnabled());
  EXPECT_TRUE(f.LCD1->isEnabled());
  EXPECT_EQ(f.I2C1->text(), "I2C-BUS-Analyzer");
  EXPECT_EQ(f.LCD1->text(), "LCD  (4bit-Mode)");
}

TEST_F(ReportWindow, I2cFillsThePaneLineForLineAndChangesNothingElse) {
  LoadI2cWrite();
  f.State.Cursor1 = 200;
  f.State.Cursor2 = 3;
  f.Memo1->setPlainText("old text");
  f.State.RemarksEditing = 1;  // the pane was the remark editor
  f.State.Remarks = "kept";
  // The copy is taken after the setup and before the trigger, so it serves both as the decoder's
  // input and as the reference for unchanged fields.
  const TAnalyzerState before = f.State;
  f.I2C1->trigger();
  const auto lines = decoders::I2cReportLines(before);
  // Guards the index below, which skips the three header lines.
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[3].substr(0, 9), " START[1]");
  EXPECT_EQ(f.Memo1->toPlainText(), Joined(lines));
  EXPECT_EQ(f.Memo1->document()->blockCount(), static_cast<int>(lines.size()));
  EXPECT_TRUE(f.Memo1->isVisible());
  EXPECT_TRUE(f.Memo1->isReadOnly());
  EXPECT_EQ(f.State.RemarksEditing, 0);
  EXPECT_EQ(f.State.Remarks, std::string("kept"));
  EXPECT_EQ(f.State.Samples, before.Samples);
  EXPECT_EQ(f.State.Cursor1, 200);
  EXPECT_EQ(f.State.Cursor2, 3);
  EXPECT_EQ(f.State.ViewFirst, before.ViewFirst);
  EXPECT_EQ(f.State.ViewLast, before.ViewLast);
}

TEST_F(ReportWindow, LcdFillsThePaneAndAViewCommandHidesItWithoutClearing) {
  test::TLcdWriter bus;
  bus.Put(0, 3);
  bus.Byte(false, 0x28);
  bus.Byte(true, 'A');
  const auto s = test::StateWith(bus.Samples(), 0, 0);
  f.State.Samples = s.Samples;
  f.State.Cursor1 = 0;
  // The strobes end at sample 22; the zeros after them add no line.
  f.State.Cursor2 = 40;
  f.LCD1->trigger();
  const QString report = Joined(decoders::LcdReportLines(f.State));
  EXPECT_TRUE(report.contains(" Wr.DATA-Reg.:0x1 \"A\""));
  EXPECT_EQ(f.Memo1->toPlainText(), report);
  EXPECT_TRUE(f.Memo1->isVisible());
  // Zooming stands for the view commands: it hides the pane, but the report stays in it.
  Click(f.ZoomIn);
  EXPECT_FALSE(f.Memo1->isVisible());
  EXPECT_EQ(f.Memo1->toPlainText(), report);
}

TEST_F(ReportWindow, EqualCursorsShowTheHeaderOnly) {
  f.State.Cursor1 = f.State.Cursor2 = 77;
  f.I2C1->trigger();
  // The header's third line is empty, hence the newline at the end of the joined text.
  EXPECT_EQ(f.Memo1->toPlainText(), "* I2C-ANALYZER\n* SCLK=CH0 SDAT=CH1\n");
  f.LCD1->trigger();
  EXPECT_EQ(f.Memo1->toPlainText(), "* LCD 4-Bit-Mode\n* E=CH0, RS=CH1, WR=CH2, D4..D7=CH4..CH7\n");
}

}  // namespace
}  // namespace ruva::analyzer
