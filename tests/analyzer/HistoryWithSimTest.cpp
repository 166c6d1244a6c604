// AUTO-REPT until a condition set in the History window, against ruva-sim's
// varying scene through the real serial backend: the table of conditions,
// and a small history that stays full.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/history/VaryingConditions.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"
#include "platform/QtSerialPort.h"
#include "support/SimProcess.h"

namespace ruva::analyzer {
namespace {

namespace hist = ruva::analyzer::history;
using test::TVaryingCase;

// Drives a real window through AUTO-REPT on the simulator's varying scene and reads the outcome
// from the history model. A test calls Start, which opens the port and the History window, then
// sets a condition or a capacity there. SwitchOffAfter bounds the run by capture number, and
// RunAutoRepeat returns only when the repeating has ended, so results are read straight after it.
// Both the table-driven test and the plain ones use the class; the plain ones have no parameter
// and must not call GetParam.
class HistoryWithSim : public ::testing::TestWithParam<TVaryingCase> {
 protected:
  std::unique_ptr<test::TSimProcess> sim;
  test::TTempDir dir;
  test::TRecordedBoxes boxes;
  ruva::platform::TQtSerialPort port;
  // Declared after sim, dir, boxes and port, so it is destroyed before them: the window holds
  // pointers to the port and the boxes.
  std::unique_ptr<TForm1> form;
  QMetaObject::Connection m_switchOff;

  TForm1& Start() {
    sim = std::make_unique<test::TSimProcess>(QStringList{"--scene", "varying", "--no-pacing"});
    EXPECT_FALSE(sim->Device().empty());
    // The empty first line leaves COM-1 unnamed; the second names the simulator as COM-2. It must
    // be written before the window opens its port in FormActivate.
    dir.Write("RUVA.PORTS", "\n" + sim->Device() + "\n");
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
    EXPECT_TRUE(form->Link().IsOpen());
    // The form is the timer's context, so a test that finishes earlier takes the pending deadline
    // with it.
    QTimer::singleShot(60000, form.get(), [this] {
      ADD_FAILURE() << "still repeating after the deadline";
      form->close();
    });
    form->History1->trigger();
    return *form;
  }
  // The user switches AUTO-REPT off once this many captures have come.
  void SwitchOffAfter(int captures) {
    // A limit left from an earlier run would still fire: after SwitchOffAfter(2), capture 3 would
    // end a run meant to go to 5.
    QObject::disconnect(m_switchOff);
    m_switchOff = QObject::connect(&form->History().Model(), &QAbstractItemModel::rowsInserted,
                                   form.get(), [this, captures] {
                                     // Compares the capture number, not the row count: a history
                                     // capped at 5 rows would never reach 30. The signal comes
                                     // after the insertion, so Newest() is the capture that was
                                     // just added.
                                     if (form->History().Model().Entries().Newest().number >=
                                         static_cast<std::uint64_t>(captures))
                                       SetAutoRepeat(*form, false);
                                   });
  }
  // The click has to leave AUTO-REPT on, so it must be off beforehand. The assertion leaves only
  // this helper, not the calling test.
  void RunAutoRepeat() {
    form->Panel1Rept->clicked();
    ASSERT_EQ(form->State.AutoRepeat, 1);
    form->ButtonStart->click();
  }
};

TEST_P(HistoryWithSim, AutoRepeatStopsAtTheCaptureThatMeetsTheCondition) {
  const TVaryingCase& c = GetParam();
  // Goes before Start because the window takes its decoders from the file at start-up. A case
  // without a choice writes no file.
  if (*c.choice) dir.Write("RUVA.DEC", c.choice);
  TForm1& f = Start();
  if (c.clockIndex != 3) test::FormFixture::Choose(f.ComboBox1, c.clockIndex);
  THistoryWindow& w = *f.HistoryWindow();
  w.Pattern->setText(QString::fromStdString(c.condition.pattern));
  w.Channel->setValue(c.condition.channel);
  w.MinSamples->setValue(c.condition.minSamples);
  const bool reportMatch = c.condition.kind == hist::EStopKind::ReportMatch;
  auto has = [&](hist::EReportKind k) {
    return std::find(c.reports.begin(), c.reports.end(), k) != c.reports.end();
  };
  // A report condition that names neither reports nor decoders falls back to the I2C report, so
  // that there are lines to search. With a decoder choice and no reports, only the decoders' box
  // is ticked.
  w.ReportI2c->setChecked(has(hist::EReportKind::I2c) ||
                          (reportMatch && c.reports.empty() && !*c.choice));
  w.ReportLcd->setChecked(has(hist::EReportKind::Lcd));
  w.ReportDecoders->setChecked(*c.choice != 0);
  // Indexed by the numeric value of EStopKind, so the order here must follow its enumerators.
  static constexpr int kIndex[] = {THistoryWindow::Change, THistoryWindow::ReportMatch,
                                   THistoryWindow::Glitch, THistoryWindow::DeadLine};
  w.UntilKind->setCurrentIndex(kIndex[static_cast<int>(c.condition.kind)]);
  ASSERT_TRUE(f.History().Condition()) << w.UntilProblem->text().toStdString();
  // Ends the run for a case whose condition is never met.
  SwitchOffAfter(c.max);
  RunAutoRepeat();

  EXPECT_EQ(f.State.AutoRepeat, 0);
  const THistoryModel& model = f.History().Model();
  ASSERT_GT(model.rowCount(), 0);
  const int last = model.rowCount() - 1;
  const hist::TCaptureEntry& e = model.Entry(last);
  EXPECT_EQ(model.Entry(0).source, hist::ECaptureSource::Start);
  if (last > 0) {
    EXPECT_EQ(e.source, hist::ECaptureSource::AutoRepeat);
  }
  const QString hint = f.LED1->toolTip();
  // An undecidable condition ends the run at the first capture, with one box, instead of repeating
  // on to c.max.
  if (*c.failure) {  // the decoder's message, shown; the capture is kept
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(e.met.empty()) << e.met;
    EXPECT_TRUE(hint.contains("could not be decided") && hint.contains(c.failure))
        << hint.toStdString();
    EXPECT_TRUE(w.Status->text().contains(c.failure)) << w.Status->text().toStdString();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(f.State.Samples, e.samples);
    test::ExpectIdle(f);
    return;
  }
  // metAt 0 means never met: the switch-off at c.max ends the run, so the last number is exactly
  // c.max. A positive metAt names the matching capture; a negative one accepts a match at any
  // number.
  if (c.metAt == 0) {
    EXPECT_EQ(e.number, static_cast<std::uint64_t>(c.max));
    EXPECT_TRUE(e.met.empty()) << e.met;
    EXPECT_FALSE(hint.contains("AUTO-REPT stopped")) << hint.toStdString();
  } else {
    if (c.metAt > 0) {
      EXPECT_EQ(e.number, static_cast<std::uint64_t>(c.metAt)) << e.met;
    }
    EXPECT_NE(e.met.find(c.met), std::string::npos) << e.met;
    EXPECT_EQ(model.index(last, THistoryModel::Met).data().toString().toStdString(), e.met);
    EXPECT_TRUE(hint.contains(QString::fromStdString("AUTO-REPT stopped at capture " +
                                                     std::to_string(e.number) + ": " + e.met)))
        << hint.toStdString();
    // An earlier row with a match would mean that the run went on past it.
    for (int row = 0; row < last; ++row) EXPECT_TRUE(model.Entry(row).met.empty()) << row;
    EXPECT_TRUE(w.Status->text().startsWith(
        QString::fromStdString("AUTO-REPT stopped at " + std::to_string(e.number))));
    // The matching capture is the one shown, and selected in the list.
    EXPECT_EQ(f.State.Samples, e.samples);
    EXPECT_EQ(w.CurrentRow(), last);
  }
  test::ExpectIdle(f);
  EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Conditions, HistoryWithSim, ::testing::ValuesIn(test::VaryingCases()),
                         test::CaseName);

// The decoders chosen under "Protocol Decoder..." (RUVA.DEC at start-up) are
// decoded when their box is ticked, and only then; Compare diffs their lines too.
TEST_F(HistoryWithSim, AReportLineOfTheChosenDecoders) {
  dir.Write("RUVA.DEC", "decoder i2c\n");
  TForm1& f = Start();
  THistoryWindow& w = *f.HistoryWindow();
  w.ReportI2c->setChecked(false);
  w.Pattern->setText("Address read: 50");
  w.UntilKind->setCurrentIndex(THistoryWindow::ReportMatch);
  SwitchOffAfter(2);
  RunAutoRepeat();
  const THistoryModel& model = f.History().Model();
  ASSERT_EQ(model.rowCount(), 2) << "the native I2C report has no such line";
  EXPECT_TRUE(model.Entry(1).met.empty());

  w.ReportDecoders->setChecked(true);
  EXPECT_EQ(f.History().Condition()->Describe(),
            "a report line matching Address read: 50 (decoders)");
  // Numbers go on across STARTs: captures 1 and 2 exist, so this allows 3 to 5. Three rows
  // afterwards mean that capture 3 already matched.
  SwitchOffAfter(5);
  RunAutoRepeat();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_NE(model.Entry(2).met.find("Address read: 50"), std::string::npos) << model.Entry(2).met;

  auto* selection = w.List->selectionModel();
  // Clears whatever the run left selected, so that Compare gets exactly rows 0 and 1.
  selection->select(model.index(0, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.Compare->click();
  const QString pane = f.Memo1->toPlainText();
  EXPECT_TRUE(pane.contains("* DECODERS\n")) << pane.toStdString();
  EXPECT_TRUE(pane.contains("Address read: 50")) << pane.toStdString();

  // The condition reads the window's choice as it is now, not the file: with
  // no decoder chosen it is not met, whatever RUVA.DEC still says.
  ASSERT_EQ(f.DecoderChoices().Set({}), "");
  // Written after Set, so that the file names a decoder while the window has none, whatever Set
  // itself stored.
  dir.Write("RUVA.DEC", "decoder i2c\n");
  // Three captures are there already, so this run adds numbers 4 and 5, which are rows 3 and 4.
  SwitchOffAfter(5);
  RunAutoRepeat();
  ASSERT_EQ(model.rowCount(), 5);
  EXPECT_TRUE(model.Entry(3).met.empty());
  EXPECT_TRUE(model.Entry(4).met.empty());
}

// A history of five stays at five while AUTO-REPT goes on; no condition set.
TEST_F(HistoryWithSim, AFullHistoryDropsTheOldest) {
  TForm1& f = Start();
  f.HistoryWindow()->Capacity->setValue(5);
  SwitchOffAfter(30);
  RunAutoRepeat();
  const THistoryModel& model = f.History().Model();
  ASSERT_EQ(model.rowCount(), 5);
  // Of 30 captures the last five remain: 30 - 5 + 1 = 26 is the oldest.
  EXPECT_EQ(model.Entry(0).number, 26u);
  EXPECT_EQ(model.Entry(4).number, 30u);
  EXPECT_EQ(f.State.Samples, model.Entry(4).samples);
}

}  // namespace
}  // namespace ruva::analyzer
