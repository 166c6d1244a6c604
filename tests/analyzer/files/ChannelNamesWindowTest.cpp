// The channels' names beside the capture: given in Analyze > "Channel
// Names...", kept by a later START and a Load, shown left of the chart and in
// its picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "analyzer/ChartHost.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/view/Diagram.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/DecoderChoiceStore.h"

namespace ruva::analyzer {
namespace {

class ChannelNames : public test::FilesFixture {
 protected:
  // Opens the dialog from the menu; `act` runs on it while it is open.
  void OpenDialog(const std::function<void(TChannelNamesDialog&)>& act) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TChannelNamesDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      act(*d);
      if (d->isVisible()) d->reject();
      ran = true;
    });
    form->ChannelNames1->trigger();
    EXPECT_TRUE(ran);
  }
  QString LabelOf(int channel) const { return form->ChannelLabels[7 - channel]->text(); }
  // One capture by START, the instrument answering with `fill` everywhere.
  void Start(std::uint8_t fill) {
    port.onCall = [this, fill](const std::string& call) {
      if (call != "writeout") return;
      QTimer::singleShot(0, form.get(), [this, fill] {
        std::vector<std::uint8_t> reply(1 + kSampleCount, fill);
        reply[0] = 'D';
        port.Inject(reply);
      });
    };
    form->ButtonStart->click();
    for (int i = 0; i < 50 && form->State.Samples[0] != fill; ++i) QApplication::processEvents();
    port.onCall = nullptr;
  }
};

TEST_F(ChannelNames, GivenInTheDialogKeptByStartAndCleared) {
  TForm1& f = MakeFiles();
  ASSERT_EQ(f.DecoderChoices().Set(srd::ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}})), "");
  EXPECT_EQ(LabelOf(0), "scl");
  EXPECT_EQ(LabelOf(3), "CH 3");
  OpenDialog([](TChannelNamesDialog& d) {
    EXPECT_EQ(d.Fields[0]->placeholderText(), "scl");  // the decoder's, while the field is empty
    EXPECT_EQ(d.Fields[0]->text(), "");
    d.Fields[0]->setText("  clock ");
    d.Fields[3]->setText("enable");
    d.accept();
  });
  EXPECT_EQ(f.ChannelNaming().Names(), (TNames{"clock", "sda", "", "enable", "", "", "", ""}));
  EXPECT_EQ(LabelOf(0), "clock");
  EXPECT_EQ(LabelOf(3), "enable");
  // A file's name is one short line.
  TNames odd;
  odd[4] = "two\nlines\tand a name much longer than any label could hold";
  f.ChannelNaming().SetGiven(odd);
  EXPECT_EQ(f.ChannelNaming().Given()[4], "two lines and a name much longer");
  EXPECT_EQ(f.ChannelLabels[7 - 4]->toolTip(), "CH 4: two lines and a name much longer");
  f.ChannelNaming().SetGiven({"clock", "", "", "enable", "", "", "", ""});
  // A name twice is refused in the dialog, which stays open; the decoder's
  // name gives way to a given one it would repeat.
  OpenDialog([](TChannelNamesDialog& d) {
    d.Fields[6]->setText("clock");
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Problem->text(), "CH0 and CH6 are both named clock.");
    d.Fields[6]->setText("sda");
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(f.ChannelNaming().Names(), (TNames{"clock", "", "", "enable", "", "", "sda", ""}));
  f.ChannelNaming().SetGiven({"clock", "", "", "enable", "", "", "", ""});
  // Cancel changes nothing.
  OpenDialog([](TChannelNamesDialog& d) { d.Fields[3]->setText("other"); });
  EXPECT_EQ(LabelOf(3), "enable");

  // A later START keeps them.
  Start(0x5A);
  ASSERT_EQ(f.State.Samples[0], 0x5A);
  EXPECT_EQ(LabelOf(0), "clock");
  EXPECT_EQ(LabelOf(3), "enable");

  // Cleared: the decoder's names come back, the rest reads CHn again.
  OpenDialog([](TChannelNamesDialog& d) {
    EXPECT_EQ(d.Fields[3]->text(), "enable");
    d.findChild<QPushButton*>("ClearNames")->click();
    d.accept();
  });
  EXPECT_EQ(LabelOf(0), "scl");
  EXPECT_EQ(LabelOf(3), "CH 3");
  EXPECT_EQ(f.ChannelLabels[7 - 3]->toolTip(), "");
}

// The picture's label column beside each trace (the chart at its right
// and bottom, whatever is drawn above or left of it).
TEST_F(ChannelNames, AreInTheChartPicture) {
  TForm1& f = MakeFiles();
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  const view::TRasterCanvas& chart = f.ChartHost().ChartPixels();
  auto picture = [&](const char* name) {
    dialogs.answers.push_back(QString::fromStdString(dir.File(name)));
    f.ExportPicture1->trigger();
    return QImage(QString::fromStdString(dir.File(name)));
  };
  // How many pixels of the column beside a channel's trace are not its background.
  auto ink = [&](const QImage& image, int channel) {
    const int column = image.width() - chart.Width(), top = image.height() - chart.Height();
    const QRgb background = image.pixel(0, top + view::ChannelLowY(channel) + 3);
    int n = 0;
    for (int y = top + view::ChannelHighY(channel) - 3; y <= top + view::ChannelLowY(channel) + 3;
         ++y)
      for (int x = 0; x < column; ++x) n += image.pixel(x, y) != background;
    return n;
  };
  const QImage plain = picture("plain.png");
  ASSERT_FALSE(plain.isNull());
  ASSERT_GT(plain.width(), chart.Width());
  EXPECT_GT(ink(plain, 2), 0);  // "CH 2"
  TNames names;
  names[2] = "enable";
  f.ChannelNaming().SetGiven(names);
  const QImage named = picture("named.png");
  ASSERT_FALSE(named.isNull());
  EXPECT_NE(ink(named, 2), ink(plain, 2));
  EXPECT_EQ(ink(named, 5), ink(plain, 5));  // "CH 5" both times
  EXPECT_EQ(ink(named, 3), ink(plain, 3));
}

}  // namespace
}  // namespace ruva::analyzer
