// Soak: AUTO-REPT for 2000 captures of ruva-sim's varying scene (no line
// pacing) with a condition that is decided on every capture and never met,
// the History window open. The history fills at capture 1000 and then keeps
// the newest 1000; resident memory after capture 2000 is within 1 MB of that
// after capture 1100. Then the same with a condition on the lines of the
// parallel decoder (one that asks for optional channels), a menu opened
// half-way.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"
#include "hardening/Rss.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

constexpr int kCaptures = 2000;

class HistorySoak : public test::TWindowWithSim<TForm1, TForm1Deps> {
 protected:
  HistorySoak() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
};

TEST_F(HistorySoak, TwoThousandCapturesWithAConditionKeepTheNewestThousandInFlatMemory) {
  TForm1& f = Start({"--scene", "varying", "--no-pacing"});
  ASSERT_TRUE(f.Link().IsOpen());
  Deadline(1'200'000);
  f.History1->trigger();
  THistoryWindow& w = *f.HistoryWindow();
  w.Pattern->setText("never in a report");
  w.ReportLcd->setChecked(true);
  w.UntilKind->setCurrentIndex(THistoryWindow::ReportMatch);
  ASSERT_TRUE(f.History().Condition());

  std::int64_t rssAt1100 = 0;
  const THistoryModel& model = f.History().Model();
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &f, [&] {
    const auto n = model.Entries().Newest().number;
    if (n == 1100) rssAt1100 = test::ResidentBytes();
    if (n >= kCaptures) SetAutoRepeat(f, false);
  });
  f.Panel1Rept->clicked();
  f.ButtonStart->click();

  ASSERT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.Entry(0).number, 1001u);
  EXPECT_EQ(model.Entry(999).number, static_cast<std::uint64_t>(kCaptures));
  for (int row = 0; row < model.rowCount(); ++row) ASSERT_TRUE(model.Entry(row).met.empty()) << row;
  EXPECT_TRUE(boxes.shown.empty());
  const std::int64_t rssAtEnd = test::ResidentBytes();
  std::printf("resident memory: %lld bytes after capture 1100, %lld after capture %d\n",
              static_cast<long long>(rssAt1100), static_cast<long long>(rssAtEnd), kCaptures);
  if (test::kRssIsMeaningful) {
    EXPECT_LE(rssAtEnd - rssAt1100, 1 << 20);
  }
}

TEST_F(HistorySoak, TwoThousandCapturesWithADecoderConditionStayAliveInFlatMemory) {
  std::string choice = "decoder parallel\n";
  for (int ch = 0; ch < 8; ++ch)
    choice += "channel d" + std::to_string(ch) + " " + std::to_string(ch) + "\n";
  dir.Write("RUVA.DEC", choice);
  TForm1& f = Start({"--scene", "varying", "--no-pacing"});
  ASSERT_TRUE(f.Link().IsOpen());
  Deadline(1'500'000);
  f.History1->trigger();
  THistoryWindow& w = *f.HistoryWindow();
  w.Pattern->setText("^parallel-1: never$");
  w.ReportI2c->setChecked(false);
  w.ReportDecoders->setChecked(true);
  w.UntilKind->setCurrentIndex(THistoryWindow::ReportMatch);
  ASSERT_TRUE(f.History().Condition());

  std::int64_t rssAt1000 = 0;
  bool menuShown = false, menuAsked = false;
  const THistoryModel& model = f.History().Model();
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &f, [&] {
    const auto n = model.Entries().Newest().number;
    if (n == 1000) rssAt1000 = test::ResidentBytes();
    if (n == 1500 && !menuAsked) {  // the user opens Analyze while AUTO-REPT goes on
      menuAsked = true;
      QTimer::singleShot(0, &f, [&] {
        f.Analyze->popup(f.mapToGlobal(QPoint(20, 20)));
        menuShown = f.Analyze->isVisible();
        f.Analyze->hide();
      });
    }
    if (n >= kCaptures) SetAutoRepeat(f, false);
  });
  f.Panel1Rept->clicked();
  f.ButtonStart->click();

  ASSERT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.Entry(999).number, static_cast<std::uint64_t>(kCaptures));
  for (int row = 0; row < model.rowCount(); ++row)
    ASSERT_TRUE(model.Entry(row).met.empty()) << model.Entry(row).met;
  EXPECT_TRUE(menuShown);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
  const std::int64_t rssAtEnd = test::ResidentBytes();
  std::printf(
      "resident memory with the parallel decoder: %lld bytes after capture 1000, %lld after "
      "capture %d\n",
      static_cast<long long>(rssAt1000), static_cast<long long>(rssAtEnd), kCaptures);
  if (test::kRssIsMeaningful) {
    EXPECT_LE(std::llabs(rssAtEnd - rssAt1000), 1 << 20);
  }
}

}  // namespace
}  // namespace ruva::analyzer
