// File > Import... and File > Export sigrok session...: a recording becomes
// the capture as Load makes one, and the session opens in sigrok-cli with the
// capture's rate, names and samples.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/files/Export.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/ImportDialog.h"
#include "sim/Scenes.h"
#include "support/HostileRecordings.h"

namespace ruva::analyzer {
namespace {

class TFixedChooser : public files::IImportChooser {
 public:
  std::optional<files::TImportSpan> answer;
  bool defaults = false;  // answer with the import's defaults, as OK on the dialog does
  int calls = 0;
  std::optional<files::TImportChoice> Choose(QWidget*, const files::TRecording& recording,
                                             const QString&) override {
    ++calls;
    if (defaults) return files::TImportChoice{recording, files::DefaultImportSpan(recording)};
    if (!answer) return std::nullopt;
    return files::TImportChoice{recording, *answer};
  }
};

class ImportWindow : public test::FilesFixture {
 protected:
  TFixedChooser chooser;

  TForm1& Make() {
    importChooser = &chooser;
    return MakeFiles();
  }
  void Import(const std::string& path) {
    dialogs.answers.push_back(QString::fromStdString(path));
    form->Import1->trigger();
  }
};

std::array<std::uint8_t, kSampleCount> I2cScene(std::int64_t periodUs) {
  const auto scene = ruva::sim::MakeI2cScene();
  std::array<std::uint8_t, kSampleCount> s{};
  for (int i = 0; i < kSampleCount; ++i) s[i] = scene.At(periodUs * 1000 * i + 500);
  return s;
}

TEST_F(ImportWindow, AppliesLikeLoadAndNamesACaptureBesideTheRecording) {
  TForm1& f = Make();
  TAnalyzerState source;
  source.Samples = I2cScene(10);
  source.SampleTime = 10;
  dir.Write("bus.vcd", files::VcdText(CaptureOf(source)));
  chooser.answer = files::TImportSpan{0, 3 /* 10 us */, {0, 1, 2, 3, 4, 5, 6, 7}};
  Import(dir.File("bus.vcd"));
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(f.State.Samples, source.Samples);
  EXPECT_EQ(f.ComboBox1->currentIndex(), 3);
  EXPECT_EQ(f.State.SampleTime, 10);
  EXPECT_EQ(f.State.Remarks.Str(), "imported from bus.vcd, start 0 s, period 10 us");
  // No capture file exists yet: the title names the recording until a Save.
  EXPECT_EQ(f.windowTitle(), "RuVA v0.21/ra  imported from bus.vcd");
  // Save offers the capture file, never the recording.
  SaveAs(dir.File("bus.DAT"));
  EXPECT_EQ(dialogs.presets.back().toStdString(), dir.File("bus.DAT"));
  EXPECT_TRUE(f.windowTitle().endsWith(QString::fromStdString(dir.File("bus.DAT"))));
}

TEST_F(ImportWindow, CancelAndBadFilesChangeNothing) {
  TForm1& f = Make();
  f.State.Samples.fill(0x5A);
  const QString title = f.windowTitle();
  dir.Write("bus.vcd", "$var wire 1 ! a $end\n$enddefinitions $end\n#0\n1!\n#100\n");
  chooser.answer.reset();
  Import(dir.File("bus.vcd"));  // the dialog is cancelled
  EXPECT_EQ(chooser.calls, 1);
  dir.Write("notes.txt", "just text\n");
  Import(dir.File("notes.txt"));
  Import(dir.File("missing.sr"));
  EXPECT_EQ(chooser.calls, 1);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_TRUE(boxes.shown[0].text.contains("not a sigrok session, VCD or Saleae CSV file"));
  EXPECT_EQ(f.State.Samples[100], 0x5A);
  EXPECT_EQ(f.windowTitle(), title);
}

TEST_F(ImportWindow, TheRemarkAndTheNamesStayWithTheImportedCaptureOnly) {
  TForm1& f = Make();
  chooser.defaults = true;
  const std::string eeprom =
      std::string(RUVA_TEST_DATA) +
      "/recordings/i2c/eeprom_24xx/microchip_24lc02b/hantek_6022be_powerup.sr";
  Import(eeprom);
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(f.State.Remarks.Str(),
            "imported from hantek_6022be_powerup.sr, start 78.201375 ms, period 2 us");
  EXPECT_EQ(f.ImportedChannelNames(),
            (std::array<std::string, 8>{"SCL", "SDA", "D2", "D3", "D4", "D5", "D6", "D7"}));
  EXPECT_FALSE(decoders::DecodeI2c(f.State).empty());  // the default capture holds the traffic
  // START: a live capture is not from the recording (BREAK ends its wait).
  auto startThenBreak = [&f] {
    QTimer::singleShot(20, &f, [&f] { f.ButtonBreak->click(); });
    f.ButtonStart->click();
  };
  startThenBreak();
  EXPECT_EQ(f.State.Remarks.Str(), "");
  EXPECT_EQ(f.ImportedChannelNames(), (std::array<std::string, 8>{}));
  // A remark the user wrote over the import's is theirs, and stays.
  Import(eeprom);
  f.State.Remarks = std::string("board 3, after the fix");
  startThenBreak();
  EXPECT_EQ(f.State.Remarks.Str(), "board 3, after the fix");
}

TEST_F(ImportWindow, HostileFilesGiveAMessageOrACaptureAndTheWindowLives) {
  TForm1& f = Make();
  chooser.defaults = true;
  for (const auto& file : test::HostileRecordings()) {
    SCOPED_TRACE(file.name);
    boxes.shown.clear();
    f.State.Samples.fill(0x5A);
    f.State.Remarks = std::string();
    Import(file.path);
    const bool applied =
        f.State.Samples[100] != 0x5A || f.State.Remarks.Str().starts_with("imported from");
    // Either the import says why, or it made a capture (the bombs: samples of 0x00 and 0xFF).
    EXPECT_NE(boxes.shown.empty(), !applied);
    if (!boxes.shown.empty()) {
      EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    }
  }
  // Still answering: a good recording imports after them all.
  boxes.shown.clear();
  Import(std::string(RUVA_TEST_DATA) + "/recordings/display/hd44780/hd44780-blink.sr");
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(f.ImportedChannelNames()[0], "E");
}

TEST(ImportDialog, ARateTypedReadsTheFileAgainAndAWrongOneIsSaid) {
  const std::string ltc =
      std::string(RUVA_TEST_DATA) + "/recordings/i2c/ltc2607/ltc2607_write_dac.sr";
  auto rec = files::ReadRecordingFile(ltc);
  ASSERT_TRUE(rec) << rec.Error();
  files::TImportDialog dialog(rec.Value(), QString::fromStdString(ltc));
  EXPECT_FALSE(dialog.WarningLabel->isHidden());
  EXPECT_TRUE(dialog.WarningLabel->text().contains("the file's rate of 1 Hz looks wrong"));
  dialog.RateEdit->setText("500000");
  emit dialog.RateEdit->editingFinished();
  EXPECT_TRUE(dialog.WarningLabel->isHidden()) << dialog.WarningLabel->text().toStdString();
  EXPECT_TRUE(dialog.FileLabel->text().endsWith("5000000 samples at 500 kHz"));
  EXPECT_EQ(dialog.PeriodBox->currentText(), "2 us");
  EXPECT_EQ(dialog.Recording().options.rateHz, 500'000u);
  EXPECT_EQ(dialog.StartEdit->text(), "129.488 ms");  // where its traffic begins
  dialog.RateEdit->setText("fast");
  emit dialog.RateEdit->editingFinished();
  EXPECT_TRUE(dialog.WarningLabel->text().contains("\"fast\" is not a rate in Hz"));
  EXPECT_EQ(dialog.Recording().options.rateHz, 500'000u);
}

TEST(ImportDialog, ShowsTheFileTheSpanAndAWarningAndSteps) {
  // One channel with a 30 us pulse in a file of 100 ms.
  const std::string vcd =
      "$timescale 1 us $end\n$var wire 1 ! clk $end\n$var wire 1 \" data $end\n$enddefinitions "
      "$end\n"
      "#0\n0!\n0\"\n#1000\n1!\n#1030\n0!\n#100000\n";
  const auto rec =
      files::ReadRecording({reinterpret_cast<const std::uint8_t*>(vcd.data()), vcd.size()}).Value();
  files::TImportDialog dialog(rec, "pulse.vcd");
  EXPECT_TRUE(dialog.FileLabel->text().startsWith("100 ms long, 2 channels: clk, data"));
  EXPECT_TRUE(dialog.FileLabel->text().endsWith("100000 samples at 1 MHz"))
      << dialog.FileLabel->text().toStdString();
  EXPECT_EQ(dialog.ActivityLabel->text(), "the channels taken change from 1 ms to 1.03 ms");
  // Four samples in 30 us would take 5 us, but every change lies on a whole
  // 10 us: finer adds nothing.
  EXPECT_EQ(dialog.PeriodBox->currentText(), "10 us");
  EXPECT_TRUE(dialog.SpanLabel->text().endsWith("CH0=clk CH1=data"))
      << dialog.SpanLabel->text().toStdString();
  EXPECT_TRUE(dialog.WarningLabel->isHidden());
  dialog.PeriodBox->setCurrentIndex(3);  // 20 us: still resolves
  emit dialog.PeriodBox->activated(3);
  EXPECT_TRUE(dialog.WarningLabel->isHidden());
  EXPECT_EQ(dialog.ChannelBoxes[1]->currentText(), "data");
  EXPECT_EQ(dialog.ChannelBoxes[2]->currentText(), "-");
  EXPECT_FALSE(dialog.PreviousButton->isEnabled());

  dialog.NextButton->click();  // 2048 x 20 us further
  EXPECT_EQ(dialog.StartEdit->text(), "40.96 ms");
  EXPECT_TRUE(dialog.SpanLabel->text().contains("from 40.96 ms to 81.92 ms"));
  dialog.NextButton->click();
  EXPECT_EQ(dialog.StartEdit->text(), "81.92 ms");
  EXPECT_FALSE(dialog.NextButton->isEnabled());  // the next would begin past the end

  dialog.PeriodBox->setCurrentIndex(5);  // 100 us: misses the 30 us pulse
  emit dialog.PeriodBox->activated(5);
  EXPECT_FALSE(dialog.WarningLabel->isHidden());
  EXPECT_TRUE(dialog.WarningLabel->text().contains("30 us"));
  dialog.StartEdit->setText("2 s");  // past the end: refused with a reason, the start kept
  emit dialog.StartEdit->editingFinished();
  EXPECT_TRUE(dialog.WarningLabel->text().contains("beyond the end"))
      << dialog.WarningLabel->text().toStdString();
  EXPECT_EQ(dialog.StartEdit->text(), "81.92 ms");
  dialog.StartEdit->setText("1 ms");
  emit dialog.StartEdit->editingFinished();
  EXPECT_FALSE(dialog.WarningLabel->text().contains("beyond the end"));
  dialog.OkButton->click();  // accepts the warning
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Span().startPs, 1'000'000'000);
  EXPECT_EQ(dialog.Span().clockIndex, 6);
}

// The session as sigrok-cli reads it.
QString Sigrok(const QStringList& args) {
  QProcess p;
  p.start("sigrok-cli", args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST_F(ImportWindow, SessionOpensInSigrokWithRateNamesAndTheSameI2cDecode) {
  TForm1& f = Make();
  f.State.Samples = I2cScene(10);
  f.State.Cursor1 = 0;
  f.State.Cursor2 = kSampleCount - 1;
  f.I2C1Click();  // the I2C analyzer ran last: its channel names go into the session
  dialogs.answers.push_back(QString::fromStdString(dir.File("bus.sr")));
  f.ExportSR1->trigger();
  ASSERT_TRUE(boxes.shown.empty());
  const QString show = Sigrok({"-i", QString::fromStdString(dir.File("bus.sr")), "--show"});
  EXPECT_TRUE(show.contains("Samplerate: 100000")) << show.toStdString();
  EXPECT_TRUE(show.contains("- SCL: logic") && show.contains("- SDA: logic")) << show.toStdString();
  const QString decoded =
      Sigrok({"-i", QString::fromStdString(dir.File("bus.sr")), "-P", "i2c:scl=SCL:sda=SDA", "-A",
              "i2c=address-write:address-read:data-write:data-read"});
  // The native report's address and data bytes, in the same order.
  QStringList native;
  for (const auto& e : decoders::DecodeI2c(f.State))
    if (e.kind == decoders::EI2cEvent::Byte)
      native << QStringLiteral("%1")
                    .arg(e.frame == 0 ? e.value >> 1 : e.value, 2, 16, QChar('0'))
                    .toUpper();
  QStringList fromSigrok;
  for (const QString& line : decoded.split('\n', Qt::SkipEmptyParts))
    if (line.contains("Address ") || line.contains("Data ")) fromSigrok << line.section(": ", -1);
  // sigrok-cli also reads the last frame, which the buffer's end cuts short
  // of its acknowledge; the native analyzer leaves such a frame out.
  ASSERT_FALSE(native.isEmpty());
  ASSERT_GE(fromSigrok.size(), native.size());
  EXPECT_EQ(fromSigrok.mid(0, native.size()), native) << decoded.toStdString();
  EXPECT_LE(fromSigrok.size(), native.size() + 1);

  // Under an external clock a sample has no time: no rate, and the window says so.
  f.RadioButton3->SetChecked(true);
  dialogs.answers.push_back(QString::fromStdString(dir.File("ext.sr")));
  f.ExportSR1->trigger();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("no sample rate"));
  EXPECT_FALSE(
      Sigrok({"-i", QString::fromStdString(dir.File("ext.sr")), "--show"}).contains("Samplerate"));
}

// The decoder's channel ids name the channels they read, whatever report ran last.
TEST_F(ImportWindow, SessionNamesTheChannelsOfTheChosenProtocolDecoder) {
  TForm1& f = Make();
  srd::TDecoderChoice choice = srd::ChoiceOf({{{"uart", {}, {{"rx", 2}, {"tx", 5}}}}});
  ASSERT_EQ(f.DecoderChoices().Set(choice), "");
  f.SetLastBus(TForm1::EBusNames::Decoder);  // as a decode from Protocol Decoder... leaves it
  dialogs.answers.push_back(QString::fromStdString(dir.File("uart.sr")));
  f.ExportSR1->trigger();
  const QString show = Sigrok({"-i", QString::fromStdString(dir.File("uart.sr")), "--show"});
  const QStringList expected{"CH0", "CH1", "rx", "CH3", "CH4", "tx", "CH6", "CH7"};
  QStringList names;
  for (const QString& line : show.split('\n'))
    if (line.startsWith("- ") && line.endsWith(": logic")) names << line.mid(2).section(':', 0, 0);
  EXPECT_EQ(names, expected) << show.toStdString();
}

// An imported file's names name the channels: in the labels, in the session,
// over the decoder's; a later import without names and the user's clearing
// take them away.
TEST_F(ImportWindow, TheFilesNamesNameTheChannelsUntilChanged) {
  TForm1& f = Make();
  dir.Write(
      "named.vcd",
      "$timescale 1 us $end\n$var wire 1 ! TX $end\n$var wire 1 \" SCL $end\n"
      "$var wire 1 # SDA $end\n$enddefinitions $end\n#0\n1!\n1\"\n1#\n#100\n0!\n#200\n1!\n#300\n");
  chooser.answer = files::TImportSpan{0, 3, {1, 2, 0, -1, -1, -1, -1, -1}};
  Import(dir.File("named.vcd"));
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(f.ChannelNaming().Names(), (TNames{"SCL", "SDA", "TX", "", "", "", "", ""}));
  EXPECT_EQ(f.ChannelLabels[7]->text(), "SCL");  // Label8 is CH 0
  EXPECT_EQ(f.ChannelLabels[5]->text(), "TX");
  EXPECT_EQ(f.ChannelLabels[5]->toolTip(), "CH 2: TX");
  EXPECT_EQ(f.ChannelLabels[0]->text(), "CH 7");
  // A decoder mapped to CH2 and CH5 names only what the file left unnamed.
  ASSERT_EQ(f.DecoderChoices().Set(srd::ChoiceOf({{{"uart", {}, {{"rx", 2}, {"tx", 5}}}}})), "");
  EXPECT_EQ(f.ChannelLabels[5]->text(), "TX");
  EXPECT_EQ(f.ChannelLabels[2]->text(), "tx");
  dialogs.answers.push_back(QString::fromStdString(dir.File("named.sr")));
  f.ExportSR1->trigger();
  const QString show = Sigrok({"-i", QString::fromStdString(dir.File("named.sr")), "--show"});
  QStringList names;
  for (const QString& line : show.split('\n'))
    if (line.startsWith("- ") && line.endsWith(": logic")) names << line.mid(2).section(':', 0, 0);
  EXPECT_EQ(names, QStringList({"SCL", "SDA", "TX", "CH3", "CH4", "tx", "CH6", "CH7"}))
      << show.toStdString();
  // A file whose channels are CH0.. brings no names: the decoder's show again.
  TAnalyzerState plain;
  plain.Samples = I2cScene(10);
  plain.SampleTime = 10;
  dir.Write("plain.vcd", files::VcdText(CaptureOf(plain)));
  chooser.answer = files::TImportSpan{0, 3, {0, 1, 2, 3, 4, 5, 6, 7}};
  Import(dir.File("plain.vcd"));
  EXPECT_EQ(f.ChannelNaming().Names(), (TNames{"", "", "rx", "", "", "tx", "", ""}));
  // A name the file gives twice names its first channel only.
  chooser.answer = files::TImportSpan{0, 3, {0, 0, 1, -1, -1, -1, -1, -1}};
  Import(dir.File("named.vcd"));
  EXPECT_EQ(f.ChannelNaming().Given(), (TNames{"TX", "", "SCL", "", "", "", "", ""}));
  EXPECT_EQ(f.ChannelNaming().Names(), (TNames{"TX", "", "SCL", "", "", "tx", "", ""}));
  // After the I2C analyzer its wiring names what nothing else does, never a name twice.
  f.ChannelNaming().SetGiven({"", "", "SCL", "", "", "", "", ""});
  f.I2C1Click();
  dialogs.answers.push_back(QString::fromStdString(dir.File("wired.sr")));
  f.ExportSR1->trigger();
  const QString wired = Sigrok({"-i", QString::fromStdString(dir.File("wired.sr")), "--show"});
  names.clear();
  for (const QString& line : wired.split('\n'))
    if (line.startsWith("- ") && line.endsWith(": logic")) names << line.mid(2).section(':', 0, 0);
  EXPECT_EQ(names, QStringList({"CH0", "SDA", "SCL", "CH3", "CH4", "tx", "CH6", "CH7"}))
      << wired.toStdString();
}

}  // namespace
}  // namespace ruva::analyzer
