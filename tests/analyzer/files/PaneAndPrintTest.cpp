// Dump, Copy, Help and Print on a real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <fstream>

#include "analyzer/files/Dump.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/files/PrintChart.h"
#include "analyzer/window/CaptureSettings.h"
#include "analyzer/window/PainterCanvas.h"

namespace ruva::analyzer {
namespace {

// Runs the pane and printing commands against a real main window and reads back what they leave in
// the text pane, the clipboard, the message boxes and the print jobs. The fixture fills the
// capture with a pattern that gives a known value for each sample index, and the dump and print
// tests share that window. Printing is then followed closer to paper: first as recorded canvas
// calls, then as pixels of an image, last as a PDF rendered by an outside tool. The set-up tests
// at the end use Qt's own printer and depend on whether the process has already loaded its plugin.
class PaneCommands : public test::FilesFixture {
 protected:
  // Initialised before the constructor body runs, so the window exists by the time its samples are
  // filled. The base fixture owns the form; this is only a reference to it.
  TForm1& f = MakeFiles();
  PaneCommands() {
    // The cast keeps the low byte: sample 30 is 0x1E ^ 0x5A = 0x44, dumped as 068, and sample 2047
    // ends in 0xA5, dumped as 165.
    for (std::size_t i = 0; i < f.State.Samples.size(); ++i)
      f.State.Samples[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  }
  // Puts a line break between lines but none after the last, which is the form toPlainText()
  // returns for the pane's blocks.
  QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines) out << QString::fromStdString(l);
    return out.join('\n');
  }
};

TEST_F(PaneCommands, DumpTakesThePaneOverFromTheRemarkEditor) {
  f.Info1Click();
  f.Edit_Triggerword->setText("XX01XXXX");
  // The cursors are set in reverse order on purpose: the dump must still begin at the lower one,
  // sample 30.
  f.State.Cursor1 = 40;
  f.State.Cursor2 = 30;
  f.Dump1Click();
  EXPECT_EQ(f.State.RemarksEditing, 0);
  EXPECT_TRUE(f.Memo1->isVisible());
  EXPECT_TRUE(f.Memo1->isReadOnly());
  EXPECT_EQ(f.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QString text = f.Memo1->toPlainText();
  EXPECT_EQ(text, Joined(files::DumpLines(f.State, "XX01XXXX")));
  EXPECT_TRUE(
      text.startsWith("* DUMP\n* TriggerWord: XX01XXXX\n* TriggerPos.: 256\n"
                      "* SampleClock: 10us\n\n0030\t068\n"))
      << text.toStdString();
  EXPECT_EQ(f.State.Remarks.Str(), "");  // filling the pane edited no remark
}

TEST_F(PaneCommands, AFullDumpFillsThePane) {
  f.State.Cursor1 = 0;
  f.State.Cursor2 = 2047;
  f.Dump1Click();
  // Five blocks come before the samples (four heading lines and a blank one), then one for each of
  // the 2048 samples, then two more. Block numbers count from 0, so sample n is block 5 + n.
  EXPECT_EQ(f.Memo1->document()->blockCount(), 5 + 2048 + 2);
  EXPECT_EQ(f.Memo1->document()->findBlockByNumber(5 + 2047).text(), "2047\t165");
}

TEST_F(PaneCommands, CopyAfterTheChartHidThePaneStillCopiesTheDump) {
  f.Dump1Click();
  const QString dump = f.Memo1->toPlainText();
  Click(f.Button5);  // ">>" hides the pane first
  ASSERT_FALSE(f.Memo1->isVisible());
  // Replaces whatever the clipboard held, so the comparison below can only succeed if Copy itself
  // wrote the dump.
  QGuiApplication::clipboard()->setText("something else");
  f.Copy1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dump);
}

TEST_F(PaneCommands, HelpWithoutTheFileSaysSoAndLeavesTheEmptyPaneShown) {
  // Puts text into the pane first; otherwise the empty pane expected below would not show that
  // Help cleared it.
  f.Dump1Click();
  f.Help1Click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Can't find file RuVA.TXT");
  EXPECT_EQ(boxes.shown[0].icon, ruva::platform::TBoxIcon::Information);
  EXPECT_TRUE(f.Memo1->isVisible());
  EXPECT_EQ(f.Memo1->toPlainText(), "");
}

TEST_F(PaneCommands, HelpShowsTheFileLineByLine) {
  // The byte 0xB5 is the micro sign in Latin-1 and is not valid UTF-8 on its own, so Help must
  // read the file as single-byte text. The blank line has to survive, while the final line end
  // must not add another.
  dir.Write("RuVA.TXT", "first\r\n\r\nthird \xB5s\r\n");
  f.Info1Click();
  f.Help1Click();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(f.State.RemarksEditing, 0);
  EXPECT_EQ(f.Memo1->toPlainText(), QString::fromUtf8("first\n\nthird \u00B5s"));
}

TEST_F(PaneCommands, TheShippedHelpTextLoadsAndNamesEveryMenuItem) {
  std::ifstream in(RUVA_HELP_FILE, std::ios::binary);
  const std::string help{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(help.empty());
  dir.Write("RuVA.TXT", help);
  f.Help1Click();
  const QString text = f.Memo1->toPlainText();
  EXPECT_FALSE(text.contains('\r'));
  for (QAction* a :
       {f.Load1, f.Save1, f.Info1, f.Exit1, f.Setup1, f.Print2, f.I2C1, f.Dump1, f.Copy1, f.Help1})
    EXPECT_TRUE(text.contains(a->text().simplified())) << a->text().toStdString();
  for (const char* word : {"START", "BREAK", "AUTO-REPT", "LOCK", "Z+", "TriggerWord", "Page Up"})
    EXPECT_TRUE(text.contains(word)) << word;
  // The additions to the original program, each item with what it does.
  for (QAction* a : {f.ExportVCD1, f.ExportCSV1, f.ExportSR1, f.Import1, f.LCDScreen1, f.Measure1,
                     f.ProtocolDecoder1, f.ChannelNames1})
    EXPECT_TRUE(text.contains(a->text().replace(QChar(0x2026), "..."))) << a->text().toStdString();
  for (const char* word : {"LED",
                           "its hint",
                           "Mouse wheel",
                           "Shift",
                           "display off",
                           "the printer",
                           "the paper",
                           "the total time high",
                           "the shortest and the longest",
                           "the duty",
                           "counts samples",
                           "Value Change",
                           "spreadsheet",
                           "PulseView",
                           "Saleae",
                           "shortest pulse",
                           "rfc2217://HOST:PORT",
                           "socket://HOST:PORT",
                           "connecting",
                           "Connection lost"})
    EXPECT_TRUE(text.contains(word)) << word;
  // size() counts characters, not bytes, so a micro sign takes one of the 54 columns.
  for (const QString& line : text.split('\n'))
    EXPECT_LE(line.size(), 54) << "wider than the pane: " << line.toStdString();
}

class PrintCommands : public PaneCommands {};

TEST_F(PrintCommands, EveryCopyIsAJobOfItsOwnWithTheChartOfTheView) {
  f.State.ViewFirst = 100;
  f.State.ViewLast = 115;
  f.State.Cursor1 = 107;
  printer.copies = 3;
  f.Print2Click();
  ASSERT_EQ(printer.jobs.size(), 3u);
  // Drawing the same state and range straight into a recording canvas gives the calls that each
  // job must repeat. A job with another range, or a later copy left blank, would differ.
  view::TRecordingCanvas expect(2400, 3400);
  files::PrintChart(f.State, expect, 100, 115);
  for (const auto& job : printer.jobs) {
    EXPECT_EQ(job.title, "==RuVA==");
    EXPECT_EQ(job.calls, expect.Calls());
  }
}

TEST_F(PrintCommands, CancelOrNoCopiesPrintNothing) {
  // An empty value stands for a cancelled dialog, 0 for an accepted one that asks for no copies.
  // Both count as a dialog shown, and neither may start a job.
  printer.copies = std::nullopt;
  f.Print2Click();
  printer.copies = 0;
  f.Print2Click();
  EXPECT_EQ(printer.dialogs, 2);
  EXPECT_TRUE(printer.jobs.empty());
  f.Setup1Click();
  EXPECT_EQ(printer.setups, 1);
}

TEST_F(PrintCommands, APrinterThatCannotStartIsReported) {
  printer.failBegin = true;
  printer.copies = 2;
  f.Print2Click();
  // Two copies were asked for but one box is expected: the failure is reported once, not once per
  // copy.
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// The chart painted on paper: a trace that keeps its level is one unbroken
// thick line, from x = 0 to the page's right edge, whatever the zoom.
struct TPaperCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  // Page width in pixels, then the first and last sample shown, both included: 100 to 115 is
  // sixteen samples.
  int width, first, last;
};

class PaperTrace : public ::testing::TestWithParam<TPaperCase> {};

TEST_P(PaperTrace, ASteadyChannelIsOneUnbrokenThickLine) {
  const TPaperCase& c = GetParam();
  TAnalyzerState s;
  s.Samples.fill(0x80);  // CH 7 high, the others low
  // An index of -1 matches no sample. A mark drawn across a trace could darken a pixel and hide
  // the very gap this test looks for.
  s.Cursor1 = s.Cursor2 = -1;
  s.PreTriggerOffset = -1;
  QImage page(c.width, 1200, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read; the canvas, declared after it, is
    // destroyed first.
    QPainter painter(&page);
    files::TPainterCanvas canvas(painter, c.width, 1200);
    files::PrintChart(s, canvas, c.first, c.last);
  }
  // The pixel rows to scan, derived from the chart's own constants: with the first low level at
  // 200 and high 60 above it, CH 7 lies at 140, and CH 6 low is one row of 120 further down, at
  // 320.
  const int gaps[] = {files::kPrintRowLow0 - files::kPrintHighAbove, files::kPrintRowLow0 + 120};
  for (int y : gaps) {  // CH 7 high at 140, CH 6 low at 320
    int white = 0;
    for (int x = 0; x < c.width; ++x)
      if (qGray(page.pixel(x, y)) >= 128) ++white;
    EXPECT_EQ(white, 0) << "row " << y;
  }
}

// The zooms run from about 1.2 pixels a sample (2048 over 2400) to about 300 (two over 601, which
// does not divide evenly), so rounding between neighbouring samples is covered at both ends.
INSTANTIATE_TEST_SUITE_P(Table, PaperTrace,
                         ::testing::Values(TPaperCase{"Sixteen", 2400, 100, 115},
                                           TPaperCase{"FullView", 2400, 0, 2047},
                                           TPaperCase{"TwoSamples", 601, 7, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real Qt printer into a PDF file, as "Print to file" in the dialog does.
class PdfPrinter : public files::TQtChartPrinter {
 public:
  QString file;
  // Stands in for the user accepting the dialog with one copy. The format and file name have to be
  // set here, before painting starts, because an active QPrinter does not take such changes; the
  // caller must fill in the file first.
  std::optional<int> PrintDialog(QWidget*) override {
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(file);
    return 1;
  }
};

TEST(PrintToPdf, ThePrintedChartRenders) {
  test::TTempDir dir;
  test::TFakeSerialPort port;
  test::TRecordedBoxes boxes;
  PdfPrinter pdf;
  pdf.file = QString::fromStdString(dir.File("chart.pdf"));
  // The form gets plain pointers, so the port, boxes and printer are declared before it and
  // outlive it.
  TForm1Deps deps;
  deps.port = &port;
  deps.boxes = &boxes;
  deps.workDir = dir.Path();
  deps.printer = &pdf;
  TForm1 f(deps);
  f.FormActivate();
  // Over the 64 samples in view the values climb from 0 to 21, so the lower five channels have
  // edges and the upper three stay low.
  for (std::size_t i = 0; i < f.State.Samples.size(); ++i)
    f.State.Samples[i] = static_cast<std::uint8_t>(i / 3);
  f.State.ViewFirst = 0;
  f.State.ViewLast = 63;
  f.Print2Click();
  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_TRUE(QFile::exists(pdf.file));

  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils) is needed to render the PDF";
  const QString png = QString::fromStdString(dir.File("page"));
  QProcess render;
  // With -singlefile the tool adds no page number, which is why the result is read as the given
  // name plus ".png". At 75 dpi a chart pixel position shrinks to a quarter: 1160 becomes 290.
  render.start(pdftoppm, {"-png", "-r", "75", "-singlefile", pdf.file, png});
  ASSERT_TRUE(render.waitForFinished(60000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  QImage page(png + ".png");
  ASSERT_FALSE(page.isNull());
  // The chart's rows lie between 140 and 1160 pixels at 300 dpi (0.47 to 3.9
  // inches from the top of the printable area); the page outside stays white.
  int dark = 0, darkBelow = 0;
  // Dark pixels are counted apart for the two halves of the page: the chart must fall in the upper
  // one, and a single dark pixel in the lower one fails the test.
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) (y > page.height() / 2 ? darkBelow : dark)++;
  EXPECT_GT(dark, 1000);
  EXPECT_EQ(darkBelow, 0);
}

// Whether this process has loaded the print system's Qt plugin.
bool PrintPluginLoaded() {
  // Linux lists here each library mapped into the process, by path. Where the file cannot be
  // opened the loop never runs and the answer is false.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("printersupport") != std::string::npos) return true;
  return false;
}

// Making a printer loads the print system's plugin and asks for a print
// server: the window starts without one, and the first Print or Print Setup
// makes it.
TEST(PrintSetup, TheWindowStartsWithoutMakingThePrinter) {
  // Once an earlier test such as PrintToPdf has used a real printer in the same process, a loaded
  // plugin says nothing about this window.
  if (PrintPluginLoaded()) GTEST_SKIP() << "a printer was made earlier in this process";
  test::TTempDir dir;
  test::TFakeSerialPort port;
  test::TRecordedBoxes boxes;
  TForm1Deps deps;
  deps.port = &port;
  deps.boxes = &boxes;
  deps.workDir = dir.Path();
  TForm1 f(deps);
  f.show();
  f.FormActivate();
  // Lets work that was queued by showing and activating the window run too, so a printer made late
  // in start-up is also caught.
  QApplication::processEvents();
  EXPECT_FALSE(PrintPluginLoaded()) << "the window made a printer at start-up";
  files::TQtChartPrinter printer;
  EXPECT_FALSE(PrintPluginLoaded());
  EXPECT_EQ(printer.Printer().resolution(), 300);
  EXPECT_TRUE(PrintPluginLoaded()) << "the printer is made on first use";
}

TEST(PrintSetup, ChoosesThePrinterAsWellAsThePaperAndPrintsNothing) {
  files::TQtChartPrinter printer;
  QStringList printers;
  QString title, ok;
  // Starts as true so that the check below fails if the dialog was never inspected.
  bool pageRange = true;
  // Must be armed before SetupDialog, which blocks until its dialog closes. The timer fires inside
  // the dialog's own event loop, copies out what is to be checked, and rejects the dialog so that
  // the call returns.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "a print dialog in its set-up role";
    title = dialog->windowTitle();
    pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
    // The printer list: every printer of the system, and the PDF file.
    if (auto* list = dialog->findChild<QComboBox*>("printers"))
      for (int i = 0; i < list->count(); ++i) printers << list->itemText(i);
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
      ok = buttons->button(QDialogButtonBox::Ok)->text();
    dialog->reject();
  });
  printer.SetupDialog(nullptr);
  EXPECT_EQ(title, "Print Setup");
  EXPECT_FALSE(pageRange) << "one page: no range to choose";
  EXPECT_FALSE(printers.isEmpty()) << "the printer is chosen here";
  EXPECT_EQ(ok, "OK") << "the button sets up, it does not print";
  EXPECT_EQ(printer.Printer().printerState(), QPrinter::Idle);
}

}  // namespace
}  // namespace ruva::analyzer
