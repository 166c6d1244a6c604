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

#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/Colors.h"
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

TEST_F(ChannelNames, AreInTheChartPicture) {
  TForm1& f = MakeFiles();
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  auto picture = [&](const char* name) {
    dialogs.answers.push_back(QString::fromStdString(dir.File(name)));
    f.ExportPicture1->trigger();
    return QImage(QString::fromStdString(dir.File(name)));
  };
  // The label column's pixels in the band of one channel's trace.
  auto band = [](const QImage& image, int channel, int width) {
    std::vector<QRgb> pixels;
    const int low = view::ChannelLowY(channel), high = view::ChannelHighY(channel);
    for (int y = high - 2; y <= low + 2; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(image.pixel(x, y));
    return pixels;
  };
  const QImage plain = picture("plain.png");
  ASSERT_FALSE(plain.isNull());
  TNames names;
  names[2] = "a much longer name";
  f.ChannelNaming().SetGiven(names);
  const QImage named = picture("named.png");
  ASSERT_FALSE(named.isNull());
  EXPECT_GT(named.width(), plain.width());  // the column takes the longest name
  const int column = named.width() - f.ChartHost().ChartPixels().Width();
  // Text in the window's colour beside CH2, and a changed band only there.
  const auto ch2 = band(named, 2, column);
  EXPECT_NE(std::count(ch2.begin(), ch2.end(), kDarkPurple.rgb()), 0);
  const int plainColumn = plain.width() - f.ChartHost().ChartPixels().Width();
  auto rightAligned = [&](const QImage& image, int channel, int imageColumn) {
    std::vector<QRgb> pixels;
    const int low = view::ChannelLowY(channel), high = view::ChannelHighY(channel);
    for (int y = high - 2; y <= low + 2; ++y)
      for (int x = 0; x < plainColumn; ++x)
        pixels.push_back(image.pixel(imageColumn - plainColumn + x, y));
    return pixels;
  };
  EXPECT_EQ(rightAligned(named, 5, column),
            rightAligned(plain, 5, plainColumn));  // "CH 5" both times
  EXPECT_NE(rightAligned(named, 2, column), rightAligned(plain, 2, plainColumn));
}

}  // namespace
}  // namespace ruva::analyzer
