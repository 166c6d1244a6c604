// The decoder view with the protocol decoders chosen under "Protocol
// Decoder...": their tracks under the analyzers', in the table too; a choice
// that fails shows its message and leaves the rest.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <fstream>

#include "analyzer/FormFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/DecoderViewWindow.h"

namespace ruva::analyzer {
namespace {

using namespace ruva::analyzer::test;

class DecoderViewSrd : public ruva::test::FormFixture {
 protected:
  TDecoderViewWindow& Open() {
    form->DecoderView1->trigger();
    auto* w = form->findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(w, nullptr);
    // The native analyzers' rows, off until asked for.
    w->ShowI2c->setChecked(true);
    w->ShowLcd->setChecked(true);
    return *w;
  }
};

TEST_F(DecoderViewSrd, ShowsTheChosenDecodersAndTheirFailure) {
  Make();
  TLineWriter line(2, 10);
  line.Hold(true, 200);
  for (char c : std::string("OK")) line.UartByte(static_cast<std::uint8_t>(c), 9600);
  const TAnalyzerState s = CaptureOf(line.Samples(), 3);
  form->State.Samples = s.Samples;
  form->RedrawView(form->State.ViewFirst, form->State.ViewLast);
  srd::TDecoderChoice choice =
      srd::ChoiceOf({{{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 2}}}}});
  ASSERT_EQ(form->DecoderChoices().Set(choice), "");

  TDecoderViewWindow& w = Open();
  ASSERT_EQ(w.Model().size(), 3u);
  const view::TDecoderTrack& uart = w.Model()[2];
  EXPECT_EQ(uart.name, "uart-1");
  std::vector<std::string> data;
  int boxes = 0;
  for (const auto& r : uart.rows) {
    boxes += static_cast<int>(r.boxes.size());
    for (const auto& b : r.boxes)
      if (b.annotationClass == 0) data.push_back(b.texts.at(0));
  }
  EXPECT_EQ(data, (std::vector<std::string>{"4F", "4B"}));
  EXPECT_TRUE(w.Status->isHidden());
  w.Filter->setText("uart-1");
  EXPECT_EQ(w.Table->model()->rowCount(), boxes);
  w.Filter->clear();
  // The analyzers off: the decoder alone, with the trace of its channel.
  w.ShowI2c->setChecked(false);
  w.ShowLcd->setChecked(false);
  ASSERT_EQ(w.Model().size(), 1u);
  EXPECT_EQ(w.Canvas->Layout().Channels(), std::vector<int>{2});
  w.ShowI2c->setChecked(true);
  w.ShowLcd->setChecked(true);

  // A choice naming a decoder the library lacks: the message, the analyzers stay.
  // The view follows the shared choice as it changes, with no redraw of the form.
  ASSERT_EQ(form->DecoderChoices().Set(srd::ChoiceOf({{{"no_such_decoder", {}, {}}}})), "");
  EXPECT_FALSE(w.Status->isHidden());
  EXPECT_NE(w.Status->text().indexOf("no_such_decoder"), -1) << w.Status->text().toStdString();
  ASSERT_EQ(w.Model().size(), 2u);

  // No choice at all: nothing of the library.
  ASSERT_EQ(form->DecoderChoices().Set({}), "");
  EXPECT_TRUE(w.Status->isHidden());
  EXPECT_EQ(w.Model().size(), 2u);
}

// A decoder that never returns (the test data's ruva_loops) is stopped by
// the window's decode limit: the view shows why, keeps the rows it has,
// and the next sound choice decodes again.
TEST_F(DecoderViewSrd, ADecoderThatNeverReturnsIsStoppedAndNamed) {
  Make();
  TLineWriter line(1, 10);
  line.Hold(true, 100);
  line.Hold(false, 100);
  line.Hold(true, 100);
  form->State.Samples = CaptureOf(line.Samples(), 3).Samples;
  form->RedrawView(form->State.ViewFirst, form->State.ViewLast);
  TDecoderViewWindow& w = Open();
  ASSERT_EQ(form->DecoderChoices().Set(srd::ChoiceOf({{{"ruva_loops", {}, {{"d", 1}}}}})), "");
  EXPECT_FALSE(w.Status->isHidden());
  EXPECT_NE(w.Status->text().indexOf("ruva_loops stopped after"), -1)
      << w.Status->text().toStdString();
  EXPECT_EQ(w.Model().size(), 3u);  // the analyzers, and what the decoder gave before
  ASSERT_EQ(form->DecoderChoices().Set(
                srd::ChoiceOf({{{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 2}}}}})),
            "");
  EXPECT_TRUE(w.Status->isHidden()) << w.Status->text().toStdString();
  EXPECT_EQ(w.Model().size(), 3u);
}

}  // namespace
}  // namespace ruva::analyzer
