// The History window on loaded captures: what it lists, showing an entry,
// the page keys, Compare, Save all, the capacity and the condition controls.

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"

namespace ruva::analyzer {
namespace {

namespace hist = ruva::analyzer::history;

// Drives the History window through a real form whose captures come from files written by the
// test. The fixture encodes three records, loads them one by one so that each becomes a history
// entry, and only then opens the window. Tests act on the window's controls and read the result
// from the form's State, the history model, the report pane or the chart's pixels. File dialogs
// are answered from a queue filled before the click, and message boxes are recorded in a list.
class HistoryWindow : public test::FilesFixture {
 protected:
  // Three files: a square wave on CH 3, the same with samples 1000..1009
  // changed on CH 5, and the first again.
  std::array<std::uint8_t, kSampleCount> samples[3]{};

  TForm1& MakeWithLoads() {
    TForm1& f = MakeFiles();
    // The level changes every 64 samples from a low start, so 2048 samples make 32 stretches with
    // 31 edges between them.
    for (int i = 0; i < kSampleCount; ++i) samples[0][i] = (i / 64) % 2 ? 0x08 : 0x00;
    samples[1] = samples[0];
    for (int i = 1000; i < 1010; ++i) samples[1][i] ^= 0x20;
    samples[2] = samples[0];
    for (int k = 0; k < 3; ++k) {
      files::TCaptureRecord r;
      r.SourceMode = 0;
      r.TriggerText = "XXXXXXX1";
      // Clock indexes 3, 4 and 5 stand for 10, 20 and 50 us, so the sample time alone tells which
      // entry is shown, even though the first and third have equal samples.
      r.ClockIndex = static_cast<std::uint8_t>(3 + k);
      r.PreTriggerIndex = 1;
      r.Cursor2 = kSampleCount - 1;
      r.ViewLast = kSampleCount - 1;
      r.Samples = samples[k];
      const auto bytes = files::EncodeCaptureRecord(r);
      const std::string name = "in" + std::to_string(k) + ".DAT";
      dir.Write(name, std::string(bytes.begin(), bytes.end()));
      LoadFrom(dir.File(name));
    }
    // Window() dereferences the form's window pointer, so the menu item has to run before a test
    // uses it.
    f.History1->trigger();
    return f;
  }
  THistoryWindow& Window() { return *form->HistoryWindow(); }
  QString Cell(int row, int column) {
    return form->History().Model().index(row, column).data().toString();
  }
  // Looks at pixel row 1 of the chart for opaque red (ARGB). The answer describes the last
  // drawing, so the view has to be redrawn before asking.
  bool RedTickAt(int x) { return form->ChartHost().ChartPixels().Pixel(x, 1) == 0xFFFF0000u; }
};

TEST_F(HistoryWindow, ListsEveryLoadWithItsSettingsAndIsTheLastItemOfAnalyze) {
  TForm1& f = MakeWithLoads();
  EXPECT_EQ(f.Analyze->actions().back(), f.History1);
  EXPECT_EQ(f.History1->text(), "History...");
  ASSERT_TRUE(f.HistoryWindow());
  EXPECT_TRUE(Window().isVisible());
  ASSERT_EQ(f.History().Model().rowCount(), 3);
  EXPECT_EQ(Cell(0, THistoryModel::Number), "1");
  EXPECT_EQ(Cell(2, THistoryModel::Number), "3");
  EXPECT_EQ(Cell(1, THistoryModel::Source), "Load");
  EXPECT_EQ(Cell(1, THistoryModel::Trigger), "XXXXXXX1");
  EXPECT_EQ(Cell(0, THistoryModel::Clock), "10 us");
  EXPECT_EQ(Cell(2, THistoryModel::Clock), "50 us");
  // No I2C on these: the edges per channel, CH0 first.
  EXPECT_EQ(Cell(0, THistoryModel::Summary), "edges 0 0 0 31 0 0 0 0");
  // The ten inverted samples form one pulse on CH5, with edges at 1000 and 1010; CH3 keeps its 31.
  EXPECT_EQ(Cell(1, THistoryModel::Summary), "edges 0 0 0 31 0 2 0 0");
  EXPECT_FALSE(Cell(0, THistoryModel::Time).isEmpty());
}

TEST_F(HistoryWindow, SelectingShowsTheEntryAsLoadDoesAndThePageKeysStep) {
  TForm1& f = MakeWithLoads();
  const QString title = f.windowTitle();
  const std::string name = f.State.CaptureFileName.Str();
  f.State.ViewFirst = 500;  // the view is kept
  f.State.ViewLast = 1499;
  Window().List->selectRow(1);
  // Selecting a row is enough to put its samples, clock and clock box into the form. The view, the
  // title and the file name stay, since they belong to the last Load and to the user.
  EXPECT_EQ(f.State.Samples, samples[1]);
  EXPECT_EQ(f.State.SampleTime, 20);  // the entry's clock
  EXPECT_EQ(f.ComboBox1->currentIndex(), 4);
  EXPECT_EQ(f.State.ViewFirst, 500);
  EXPECT_EQ(f.windowTitle(), title);
  EXPECT_EQ(f.State.CaptureFileName.Str(), name);
  EXPECT_EQ(f.History().Model().rowCount(), 3) << "showing an entry adds none";

  QTest::keyClick(Window().List, Qt::Key_PageUp);
  EXPECT_EQ(Window().CurrentRow(), 0);
  EXPECT_EQ(f.State.SampleTime, 10);
  QTest::keyClick(Window().List, Qt::Key_PageUp);  // stays at the oldest
  EXPECT_EQ(Window().CurrentRow(), 0);
  QTest::keyClick(Window().List, Qt::Key_PageDown);
  QTest::keyClick(Window().List, Qt::Key_PageDown);
  EXPECT_EQ(Window().CurrentRow(), 2);
  EXPECT_EQ(f.State.SampleTime, 50);
  QTest::keyClick(Window().List, Qt::Key_PageDown);
  EXPECT_EQ(Window().CurrentRow(), 2);
}

TEST_F(HistoryWindow, CompareMarksTheDifferingSamplesAndDiffsTheReports) {
  TForm1& f = MakeWithLoads();
  ASSERT_FALSE(f.CheckBox2->isChecked());  // no trigger events: every tick is a mark
  auto* selection = Window().List->selectionModel();
  auto& model = f.History().Model();
  // Select adds to the selection without clearing it, so the two calls together leave both rows
  // selected for Compare.
  selection->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(Window().Compare->isEnabled());
  Window().Compare->click();
  EXPECT_EQ(f.State.Samples, samples[1]);  // the newer one is shown
  EXPECT_TRUE(f.Memo1->isVisible());
  const QString pane = f.Memo1->toPlainText();
  EXPECT_TRUE(pane.startsWith("* COMPARE #1 WITH #2\n* 10 samples differ, the first at 1000"))
      << pane.toStdString();
  EXPECT_TRUE(pane.contains("* I2C REPORT\n  * I2C-ANALYZER")) << pane.toStdString();
  EXPECT_TRUE(pane.contains("* LCD REPORT")) << pane.toStdString();

  // The marks show once the pane is gone, at any zoom, on the compared capture only.
  f.RedrawView(0, kSampleCount - 1);
  // 1000 * 512 / 2048 gives pixel 250; the next pixel is accepted too, to allow for rounding in
  // the drawing. Pixel 100 is sample 400, where the captures agree.
  const int x = static_cast<int>(1000 * 512.0 / kSampleCount);
  EXPECT_TRUE(RedTickAt(x) || RedTickAt(x + 1));
  EXPECT_FALSE(RedTickAt(100));
  f.State.ViewFirst = 900;
  // 264 samples over 512 pixels give nearly two pixels to a sample, so ten marked samples must
  // colour at least ten columns.
  f.State.ViewLast = 1163;
  f.RedrawView(900, 1163);
  int red = 0;
  for (int px = 0; px < 512; ++px) red += RedTickAt(px);
  EXPECT_GE(red, 10);
  // The marks belong to the newer capture of the pair, #2. Showing #1 over the same range must
  // leave no red, although it took part in the comparison.
  Window().List->selectRow(0);  // another capture: its marks are not these
  f.RedrawView(900, 1163);
  red = 0;
  for (int px = 0; px < 512; ++px) red += RedTickAt(px);
  EXPECT_EQ(red, 0);

  // Two equal captures: nothing marked, the reports the same.
  selection->select(model.index(0, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Window().Compare->click();
  EXPECT_TRUE(f.Memo1->toPlainText().contains("* the samples are the same"));
  // A line found only in the older report would begin with "- ", so its absence means that nothing
  // was removed between the reports.
  EXPECT_FALSE(f.Memo1->toPlainText().contains("\n- "));
}

TEST_F(HistoryWindow, SaveAllWritesNumberedFilesThatLoad) {
  TForm1& f = MakeWithLoads();
  f.History().Model().SetCapacity(2);  // entries 2 and 3 are left
  dialogs.answers.push_back(QString::fromStdString(dir.File("ALL.DAT")));
  Window().SaveAll->click();
  // File names carry the entry's own number in four digits, put before the extension, and not its
  // row: row 0 is entry 2 here and becomes ALL0002.DAT.
  EXPECT_FALSE(dir.Exists("ALL0001.DAT"));
  ASSERT_TRUE(dir.Exists("ALL0002.DAT"));
  ASSERT_TRUE(dir.Exists("ALL0003.DAT"));
  EXPECT_EQ(Window().Status->text(), "2 of 2 files written");
  EXPECT_TRUE(boxes.shown.empty());
  LoadFrom(dir.File("ALL0002.DAT"));
  EXPECT_EQ(f.State.Samples, samples[1]);
  EXPECT_EQ(f.State.SampleTime, 20);
  EXPECT_EQ(f.State.Remarks.Str(), "History #2, Load");  // which entry it was, not "(none)"
  dialogs.answers.push_back("");                         // cancelled: nothing written
  Window().SaveAll->click();
  EXPECT_EQ(Window().Status->text(), "2 of 2 files written");
}

TEST_F(HistoryWindow, SaveAllStopsAtTheFirstFailureAndSaysSo) {
  test::TFailingWriter failing;
  writer = &failing;
  MakeWithLoads();
  dialogs.answers.push_back(QString::fromStdString(dir.File("ALL.DAT")));
  Window().SaveAll->click();
  // One call for three entries: the run ends at the first error instead of trying the rest. The
  // input files of the fixture do not go through this writer, or the count would be higher.
  EXPECT_EQ(failing.calls, 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("No space left on device"));
  EXPECT_EQ(Window().Status->text(), "0 of 3 files written");
}

TEST_F(HistoryWindow, TheCapacityDropsTheOldestAndNewEntriesGoOn) {
  TForm1& f = MakeWithLoads();
  // Typing is taken once it ends (Return): 500 would pass through 5.
  Window().Capacity->clear();
  QTest::keyClicks(Window().Capacity, "2");
  // The typed 2 has not been taken yet, so no entry is dropped until Return.
  EXPECT_EQ(f.History().Model().rowCount(), 3);
  QTest::keyClick(Window().Capacity, Qt::Key_Return);
  ASSERT_EQ(f.History().Model().rowCount(), 2);
  EXPECT_EQ(Cell(0, THistoryModel::Number), "2");
  // Both selected; the oldest goes with the next Load, which leaves one
  // selected: the window keeps showing what was loaded.
  auto* selection = Window().List->selectionModel();
  selection->select(f.History().Model().index(0, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(f.History().Model().index(1, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The load adds entry 4 and pushes out entry 2, which leaves entry 3 as the only selected row.
  // That change of selection must not show entry 3: it holds samples[2], while the form has to
  // keep samples[1], just loaded from in1.DAT.
  LoadFrom(dir.File("in1.DAT"));
  ASSERT_EQ(f.History().Model().rowCount(), 2);
  EXPECT_EQ(Cell(0, THistoryModel::Number), "3");
  EXPECT_EQ(Cell(1, THistoryModel::Number), "4");
  EXPECT_EQ(selection->selectedRows().size(), 1);
  EXPECT_EQ(f.State.Samples, samples[1]);
}

// Free-running captures of the same traffic start at different points: the
// comparison laid on their first edges tells whether the traffic differs.
TEST_F(HistoryWindow, CompareOfFreeRunningCapturesAlsoAlignsThemOnTheTrigger) {
  TForm1& f = MakeFiles();
  std::array<std::uint8_t, kSampleCount> wave{};
  // Bursts on CH0 and CH3 every 700 samples, different within a burst.
  auto at = [](int i) -> std::uint8_t {
    const int k = i % 700;
    return k < 200 ? static_cast<std::uint8_t>(((k * k) / 97) % 2 | (k % 13 < 4 ? 0x08 : 0)) : 0;
  };
  for (int shift : {37, 300, 300}) {
    for (int i = 0; i < kSampleCount; ++i) wave[static_cast<std::size_t>(i)] = at(i + shift);
    // Files are named after the row count before their load: fr0, fr1, fr2. fr1.DAT therefore
    // exists only in the third pass, which tells it from the second although both use shift 300.
    // Sample 1500 falls at 1800 % 700 = 400, in the idle part, where 0x40 raises CH6 alone.
    if (shift == 300 && dir.Exists("fr1.DAT"))
      wave[1500] ^= 0x40;  // the third differs in one sample
    files::TCaptureRecord r;
    r.TriggerText = "XXXXXXXX";
    r.ClockIndex = 3;
    r.PreTriggerIndex = 1;
    r.Cursor2 = kSampleCount - 1;
    r.ViewLast = kSampleCount - 1;
    r.Samples = wave;
    const auto bytes = files::EncodeCaptureRecord(r);
    const std::string name = "fr" + std::to_string(f.History().Model().rowCount()) + ".DAT";
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    LoadFrom(dir.File(name));
  }
  f.History1->trigger();
  auto* selection = Window().List->selectionModel();
  auto& model = f.History().Model();
  // ClearAndSelect on the first row drops the pair of the previous call, so exactly two rows are
  // selected at the click. The pane is read right after it, as the comparison is done by then.
  auto compare = [&](int a, int b) {
    selection->select(model.index(a, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(model.index(b, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Window().Compare->click();
    return f.Memo1->toPlainText().toStdString();
  };
  const std::string same = compare(0, 1);
  // Compared index by index, #1 starts inside a burst at k = 37 and #2 in the idle part at k =
  // 300. Samples 0 and 1 are 0 in both; at sample 2, k is 39, where 1521 / 97 = 15 is odd and 39 %
  // 13 is 0, so #1 reads 0x09 against 0.
  EXPECT_NE(same.find("* 768 samples differ, the first at 2\n"), std::string::npos) << same;
  // Sample s of #1 is at(s + 37) and sample s - 263 of #2 is at(s - 263 + 300), the same value,
  // hence the shift of -263.
  EXPECT_NE(same.find("* aligned where they match best (#2 shifted by -263, "), std::string::npos)
      << same;
  EXPECT_NE(same.find(": the samples are the same"), std::string::npos) << same;
  const std::string one = compare(0, 2);
  // With the shift taken out only the flipped sample is left, and its position is given in the
  // numbering of #3, not of #1.
  EXPECT_NE(one.find(": 1 samples differ, the first at #3's 1500"), std::string::npos) << one;
}

// The window keeps its size for a long status; every source reads whole.
TEST_F(HistoryWindow, KeepsItsWidthAndShowsTheSourceWhole) {
  TForm1& f = MakeWithLoads();
  THistoryWindow& w = Window();
  hist::TCaptureEntry e;
  e.source = hist::ECaptureSource::AutoRepeat;
  // Added straight to the model, as entry 4 in row 3, so no repeated capture has to run for the
  // window to have an AUTO-REPT row.
  f.History().Model().Add(e);
  QApplication::processEvents();
  // The width is taken after the events are processed, so that layout work caused by the new row
  // is not mistaken for an effect of the status text.
  const int width = w.width();
  const int row = f.History().Model().rowCount() - 1;
  f.History().Model().SetMet(
      row,
      "report line matches NACK:   ADDRESS[0]\t160 A0 10100000  NACK, and a good deal "
      "more text than the window has room for in its status line");
  // SetMet stores the reason on the row and the signal tells the window to show it, so the reason
  // has to be stored first. The status names the entry number, 4, and not the row, 3.
  emit f.History().conditionMet(row);
  QApplication::processEvents();
  EXPECT_TRUE(w.Status->text().startsWith("AUTO-REPT stopped at 4: report line"));
  EXPECT_EQ(w.width(), width);
  EXPECT_EQ(w.Status->toolTip(), w.Status->text());  // whole where the line cuts it
  EXPECT_EQ(Cell(row, THistoryModel::Source), "AUTO-REPT");
  QStyleOptionViewItem option;
  option.initFrom(w.List);
  option.features |= QStyleOptionViewItem::HasDisplay;
  // The delegate lays out the cell, so its size hint is the width at which the text is not cut.
  const QSize need = w.List->itemDelegate()->sizeHint(
      option, f.History().Model().index(row, THistoryModel::Source));
  EXPECT_GE(w.List->columnWidth(THistoryModel::Source), need.width());
}

TEST_F(HistoryWindow, TheConditionFollowsItsControls) {
  TForm1& f = MakeWithLoads();
  THistoryWindow& w = Window();
  EXPECT_FALSE(f.History().Condition());
  w.UntilKind->setCurrentIndex(THistoryWindow::ReportMatch);
  // An empty expression means unfinished input: there is no condition, but no problem is reported
  // either, unlike the unclosed bracket below.
  EXPECT_FALSE(f.History().Condition()) << "no expression yet";
  EXPECT_TRUE(w.UntilProblem->text().isEmpty());
  w.Pattern->setText("(");
  EXPECT_FALSE(f.History().Condition());
  EXPECT_TRUE(w.UntilProblem->text().startsWith("not a regular expression"))
      << w.UntilProblem->text().toStdString();
  w.Pattern->setText("NACK|Address");
  // A valid pattern replaces the failed state at once, with no button to press; the I2C report is
  // already ticked by default.
  ASSERT_TRUE(f.History().Condition());
  EXPECT_EQ(f.History().Condition()->Describe(), "a report line matching NACK|Address (I2C)");
  w.ReportLcd->setChecked(true);
  EXPECT_EQ(f.History().Condition()->Describe(), "a report line matching NACK|Address (I2C, LCD)");
  w.UntilKind->setCurrentIndex(THistoryWindow::Glitch);
  w.Channel->setValue(2);
  w.MinSamples->setValue(5);
  EXPECT_FALSE(w.Pattern->isEnabled());
  EXPECT_EQ(f.History().Condition()->Describe(), "a pulse shorter than 5 samples on CH2");
  w.UntilKind->setCurrentIndex(THistoryWindow::DeadLine);
  // The channel set for the glitch carries over, since both kinds read the same control.
  EXPECT_EQ(f.History().Condition()->Describe(), "no edge on CH2");
  w.UntilKind->setCurrentIndex(THistoryWindow::None);
  EXPECT_FALSE(f.History().Condition());
}

}  // namespace
}  // namespace ruva::analyzer
