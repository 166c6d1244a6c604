// Analyze > "Protocol Decoder...": the dialog opened from the menu, a decoder
// found, mapped and stacked, its report in the pane, the choice there again
// after a restart; a fault gets a box and changes nothing.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>

#include "analyzer/FormFixture.h"
#include "analyzer/ProtocolDecoderDialog.h"
#include "srd/Signals.h"

namespace ruva::analyzer {
namespace {

using namespace ruva::analyzer::test;

class DecoderWindow : public ruva::test::FormFixture {
 protected:
  // Opens the dialog from the menu; `act` runs on it while it is open.
  void OpenDialog(const std::function<void(TProtocolDecoderDialog&)>& act) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TProtocolDecoderDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      act(*d);
      ran = true;
    });
    form->ProtocolDecoder1->trigger();
    EXPECT_TRUE(ran);
  }
  static void Select(TProtocolDecoderDialog& d, const char* search, const char* id) {
    d.Filter->setText(search);
    for (int i = 0; i < d.Decoders->count(); ++i)
      if (!d.Decoders->item(i)->isHidden() &&
          d.Decoders->item(i)->data(Qt::UserRole).toString() == id)
        d.Decoders->setCurrentRow(i);
    ASSERT_EQ(d.Decoders->currentItem()->data(Qt::UserRole).toString(), id);
  }
  std::string ChoiceFile() {
    std::ifstream in(dir.File("RUVA.DEC"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void LoadEeprom() {
    const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
    form->State.Samples = s.Samples;
    ApplyClockRow(form->State, 3);
    form->State.SourceMode = 0;
    form->State.Cursor1 = 0;
    form->State.Cursor2 = kSampleCount - 1;
  }
};

TEST_F(DecoderWindow, ChosenMappedStackedReportedAndKeptForTheNextStart) {
  Make();
  const QList<QAction*> items = form->Analyze->actions();
  // Among the additions after the designed entries; Decoder View follows it
  // and History... is the last.
  ASSERT_GT(items.indexOf(form->ProtocolDecoder1), items.indexOf(form->Measure1));
  ASSERT_EQ(items[items.indexOf(form->ProtocolDecoder1) + 1], form->DecoderView1);
  ASSERT_EQ(items.back(), form->History1);
  EXPECT_EQ(form->ProtocolDecoder1->text(), "Protocol Decoder...");
  LoadEeprom();
  OpenDialog([](TProtocolDecoderDialog& d) {
    Select(d, "i2c", "i2c");
    EXPECT_EQ(d.ChannelBoxes.at("scl")->currentText(), "CH0");
    EXPECT_EQ(d.ChannelBoxes.at("sda")->currentText(), "CH1");
    const int eeprom = d.Stacked->findData(QString("eeprom24xx"));
    ASSERT_GE(eeprom, 0);
    d.Stacked->setCurrentIndex(eeprom);
    bool ticked = false;
    for (int i = 0; i < d.Rows->count(); ++i)
      if (d.Rows->item(i)->data(Qt::UserRole).toString() == "eeprom24xx\tops") {
        d.Rows->item(i)->setCheckState(Qt::Checked);
        ticked = true;
      }
    ASSERT_TRUE(ticked);
    d.accept();
  });
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  const QString pane = form->Memo1->toPlainText();
  EXPECT_TRUE(pane.startsWith("* Protocol decoder: i2c > eeprom24xx\n")) << pane.toStdString();
  EXPECT_TRUE(pane.contains("eeprom24xx-1: Page write (addr=10, 2 bytes): 42 43"))
      << pane.toStdString();
  EXPECT_FALSE(pane.contains("i2c-1:"));
  EXPECT_TRUE(pane.endsWith("* END"));
  EXPECT_EQ(ChoiceFile(),
            "stack\ndecoder i2c\nchannel scl 0\nchannel sda 1\noption address_format s shifted\n"
            "decoder eeprom24xx\nshow eeprom24xx ops\n");

  Make();  // the next start, in the same folder
  OpenDialog([](TProtocolDecoderDialog& d) {
    EXPECT_EQ(d.Decoders->currentItem()->data(Qt::UserRole).toString(), "i2c");
    EXPECT_EQ(d.Stacked->currentData().toString(), "eeprom24xx");
    int ticked = 0;
    for (int i = 0; i < d.Rows->count(); ++i)
      ticked += d.Rows->item(i)->checkState() == Qt::Checked;
    EXPECT_EQ(ticked, 1);
    d.reject();
  });
}

TEST_F(DecoderWindow, AFaultGetsABoxAndChangesNothing) {
  Make();
  LoadEeprom();
  struct TCase {
    std::function<void(TProtocolDecoderDialog&)> act;
    const char* message;
  };
  const TCase cases[] = {
      {[](TProtocolDecoderDialog& d) {
         Select(d, "UART", "uart");
         static_cast<QLineEdit*>(d.OptionFields.at("baudrate"))->setText("fast");
       },
       "option \"baudrate\" of decoder \"uart\" takes an integer, not \"fast\""},
      {[](TProtocolDecoderDialog& d) {
         Select(d, "i2c", "i2c");
         d.ChannelBoxes.at("sda")->setCurrentIndex(0);
       },
       "required channel \"sda\" of decoder \"i2c\" is not mapped"},
      {[](TProtocolDecoderDialog& d) { Select(d, "uart", "uart"); },
       ""},  // uart at 10 us on an I2C bus decodes, with no sample rate problem
  };
  form->Memo1->setPlainText("before");
  for (const TCase& c : cases) {
    boxes.shown.clear();
    OpenDialog([&](TProtocolDecoderDialog& d) {
      c.act(d);
      d.accept();
    });
    if (*c.message == '\0') continue;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), c.message);
    EXPECT_EQ(form->Memo1->toPlainText(), "before");
    EXPECT_EQ(ChoiceFile(), "");
  }
  // Under an external clock uart has no rate: the library's refusal in a box.
  boxes.shown.clear();
  form->State.SourceMode = 1;
  OpenDialog([](TProtocolDecoderDialog& d) { d.accept(); });  // the saved uart choice
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("Cannot decode without samplerate."));
}

}  // namespace
}  // namespace ruva::analyzer
