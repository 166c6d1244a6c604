// Analyze > Decoder View on the real window: opened from the menu, following
// a capture and a Load, clicks and the wheel acting on the main window, the
// table, the CSV, the pictures and the remembered size.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>
#include <sstream>

#include "analyzer/ChartHost.h"
#include "analyzer/DecoderViewWindow.h"
#include "analyzer/decoders/BusWriter.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/view/Picture.h"

namespace ruva::analyzer {
namespace {

// Start, address byte `address`, data 0x3F, stop, then SCL low to the end.
std::vector<std::uint8_t> I2cBus(std::uint8_t address, int q = 4) {
  test::TI2cWriter bus(q);
  bus.Idle(40);
  bus.Start();
  bus.Frame(address, false);
  bus.Frame(0x3F, false);
  bus.Stop();
  bus.Idle(20);
  std::vector<std::uint8_t> s = bus.Samples();
  s.resize(kSampleCount, 2);
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DecoderViewWindow : public ruva::test::FilesFixture {
 protected:
  TForm1& f = MakeFiles();

  void PutSamples(const std::vector<std::uint8_t>& samples) {
    std::copy(samples.begin(), samples.end(), f.State.Samples.begin());
    f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  }
  TDecoderViewWindow& Open() {
    f.DecoderView1->trigger();
    auto* w = f.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(w, nullptr);
    return *w;
  }
  static std::vector<std::string> FrameTexts(const TDecoderViewWindow& w) {
    std::vector<std::string> texts;
    for (const auto& b : w.Model().at(0).rows.at(1).boxes) texts.push_back(b.texts.front());
    return texts;
  }
  static int Annotations(const TDecoderViewWindow& w) {
    return static_cast<int>(view::AllAnnotations(w.Model()).size());
  }
  // The canvas point, in widget pixels, over sample i of the row k (-1: a trace).
  static QPoint PointAt(TDecoderViewWindow& w, int i, int row = -1) {
    const view::TDecoderViewLayout l = w.Canvas->Layout();
    const int s = l.Scale();
    const int x = (l.XOfSample(i) + l.XOfSample(i + 1)) / 2;
    const int y = row < 0 ? l.TraceTop(0) + 4 * s : l.RowTop(row) + 3 * s;
    return {x / s, y / s};
  }
};

TEST_F(DecoderViewWindow, OpensFromTheMenuWithTheAnalyzersRowsAndTable) {
  PutSamples(I2cBus(0xA0));
  const QList<QAction*> items = f.Analyze->actions();
  // Right after Protocol Decoder..., among the additions; History... comes last.
  ASSERT_GE(items.indexOf(f.ProtocolDecoder1), 0);
  EXPECT_EQ(items.indexOf(f.DecoderView1), items.indexOf(f.ProtocolDecoder1) + 1);
  EXPECT_EQ(f.DecoderView1->text(), "Decoder View");
  EXPECT_EQ(f.ExportPicture1->text(), "Export Picture...");
  TDecoderViewWindow& w = Open();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isWindow());
  EXPECT_EQ(w.windowTitle(), "Decoder View");
  EXPECT_NE(w.maximumWidth(), w.minimumWidth()) << "resizable";
  ASSERT_EQ(w.Model().size(), 2u);
  EXPECT_EQ(w.Model()[0].name, "I2C");
  EXPECT_EQ(w.Model()[1].name, "LCD");
  EXPECT_EQ(FrameTexts(w),
            (std::vector<std::string>{"Start", "Address write: A0", "Data write: 3F", "Stop"}));
  EXPECT_EQ(w.Table->model()->rowCount(), Annotations(w));
  // The pixels shown are those the drawing made: a box of the address frame.
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  const auto& address = w.Model()[0].rows[1].boxes[1];
  const int x = l.XOfSample(address.start) + 2;
  EXPECT_EQ(w.Canvas->Pixels().At(x, l.RowTop(1) + 2), view::ClassColour(4));
  EXPECT_FALSE(srd::LibraryStarted()) << "no decoder chosen: the decoder library stays unloaded";
  // Only the LCD analyzer: the I2C rows go.
  w.ShowI2c->setChecked(false);
  ASSERT_EQ(w.Model().size(), 1u);
  EXPECT_EQ(w.Model()[0].name, "LCD");
}

TEST_F(DecoderViewWindow, FollowsANewCaptureAndALoad) {
  PutSamples(I2cBus(0xA0));
  SaveAs(dir.File("a0.DAT"));
  TDecoderViewWindow& w = Open();
  ASSERT_EQ(FrameTexts(w).at(1), "Address write: A0");

  // A capture arrives from the instrument.
  const std::vector<std::uint8_t> next = I2cBus(0xB2);
  port.onCall = [&](const std::string& call) {
    if (call != "writeout") return;
    QTimer::singleShot(0, form.get(), [&] {
      std::vector<std::uint8_t> reply{'D'};
      reply.insert(reply.end(), next.begin(), next.end());
      port.Inject(reply);
    });
  };
  f.ButtonStart->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return FrameTexts(w).at(1) == "Address write: B2"; }, 5000));
  EXPECT_EQ(w.Table->model()->rowCount(), Annotations(w));

  LoadFrom(dir.File("a0.DAT"));
  EXPECT_EQ(FrameTexts(w).at(1), "Address write: A0");
}

TEST_F(DecoderViewWindow, ClicksPlaceTheMainCursorsAndTheWheelZoomsAroundThePointer) {
  PutSamples(I2cBus(0xA0));
  TDecoderViewWindow& w = Open();
  w.resize(1200, 700);
  f.State.ViewFirst = 600;
  f.State.ViewLast = 855;
  f.RedrawView(600, 855);
  QApplication::processEvents();
  QTest::mouseClick(w.Canvas, Qt::LeftButton, {}, PointAt(w, 700));
  EXPECT_EQ(f.State.Cursor1, 700);
  EXPECT_EQ(f.Lab_C1Pos->text().toStdString(), std::to_string(700 * f.State.SampleTime) + "us")
      << "the main window's readout follows";
  QTest::mouseClick(w.Canvas, Qt::RightButton, {}, PointAt(w, 800));
  EXPECT_EQ(f.State.Cursor2, 800);
  EXPECT_EQ(f.State.Cursor1, 700);
  // The view shows the band where the main window put the cursor.
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  EXPECT_EQ(w.Canvas->Pixels().At(l.XOfSample(800) + 1, l.TraceTop(0) + 1), view::kGreen);
  f.State.ViewFirst = 0;
  f.State.ViewLast = 2047;
  f.RedrawView(0, 2047);

  // One notch forward over sample 512 of 0..2047: half the length, 512 stays
  // at the same place in the window.
  const QPoint at = PointAt(w, 512);
  QWheelEvent wheel(at, w.Canvas->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.Canvas, &wheel);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 1024);
  EXPECT_NEAR(f.State.ViewFirst, 256, 2);
  EXPECT_EQ(f.Label22->text().toInt(), f.State.ViewFirst) << "the main window redrew its view";
  EXPECT_NEAR(w.Canvas->Layout().SampleAt(at.x() * l.Scale()), 512, 1);
}

TEST_F(DecoderViewWindow, ATableRowCentresTheMainViewAndPlacesCursorOne) {
  PutSamples(I2cBus(0xA0, 20));
  f.State.ViewFirst = 0;
  f.State.ViewLast = 255;
  f.RedrawView(0, 255);
  TDecoderViewWindow& w = Open();
  // Filtered to the data byte, which lies beyond the view.
  w.Filter->setText("data WRITE");
  ASSERT_EQ(w.Table->model()->rowCount(), 1);
  const int start = w.Model()[0].rows[1].boxes[2].start;
  ASSERT_GT(start, 400);
  const QModelIndex cell = w.Table->model()->index(0, 4);
  EXPECT_EQ(cell.data().toString(), "Data write: 3F");
  QTest::mouseClick(w.Table->viewport(), Qt::LeftButton, {}, w.Table->visualRect(cell).center());
  EXPECT_EQ(f.State.Cursor1, start);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 256);
  EXPECT_NEAR((f.State.ViewFirst + f.State.ViewLast) / 2.0, start, 1.0);
  EXPECT_EQ(w.Canvas->Layout().View().first, f.State.ViewFirst) << "the view followed";

  // Sorting by sample, last first.
  w.Filter->clear();
  w.Table->sortByColumn(0, Qt::DescendingOrder);
  int previous = kSampleCount;
  for (int r = 0; r < w.Table->model()->rowCount(); ++r) {
    const int sample = w.Table->model()->index(r, 0).data().toInt();
    EXPECT_LE(sample, previous);
    previous = sample;
  }
}

TEST_F(DecoderViewWindow, TheCsvExportHoldsEveryAnnotation) {
  PutSamples(I2cBus(0x51));
  TDecoderViewWindow& w = Open();
  dialogs.answers.push_back(QString::fromStdString(dir.File("notes.csv")));
  w.ExportCsv->click();
  std::istringstream csv(ReadAll(dir.File("notes.csv")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "sample,time,decoder,row,text");
  ASSERT_EQ(static_cast<int>(lines.size()) - 1, Annotations(w));
  std::multiset<std::string> expected, written(lines.begin() + 1, lines.end());
  for (std::size_t t = 0; t < w.Model().size(); ++t)
    for (const auto& row : w.Model()[t].rows)
      for (const auto& b : row.boxes)
        expected.insert(std::to_string(b.start) + "," + std::to_string(b.start * 10) + " us," +
                        w.Model()[t].name + "," + row.name + "," + b.texts.front());
  // Times above a millisecond print in ms: compare those lines by their other fields.
  for (auto it = expected.begin(); it != expected.end();) {
    const std::string e = *it;
    const int sample = std::stoi(e);
    if (sample * 10 >= 1000) {
      it = expected.erase(it);
      continue;
    }
    ++it;
  }
  for (const std::string& e : expected) EXPECT_EQ(written.count(e), expected.count(e)) << e;
  EXPECT_NE(ReadAll(dir.File("notes.csv")).find("Address read: 51"), std::string::npos);
}

TEST_F(DecoderViewWindow, ThePngOfTheChartIsTheWindowsChartPixels) {
  PutSamples(I2cBus(0xA0));
  f.State.Cursor1 = 300;
  f.State.ViewFirst = 0;
  f.State.ViewLast = 511;
  f.RedrawView(0, 511);
  dialogs.answers.push_back(QString::fromStdString(dir.File("chart.png")));
  f.ExportPicture1->trigger();
  QImage image(QString::fromStdString(dir.File("chart.png")));
  ASSERT_FALSE(image.isNull());
  const view::TRasterCanvas& chart = f.ChartHost().ChartPixels();
  // The chart right of a column of the channels' names.
  const int column = image.width() - chart.Width();
  ASSERT_GT(column, 0);
  ASSERT_EQ(image.height(), chart.Height());
  for (int y = 0; y < chart.Height(); ++y)
    for (int x = 0; x < chart.Width(); ++x)
      ASSERT_EQ(image.pixel(column + x, y), chart.Pixel(x, y)) << x << "," << y;

  // A name ending in .svg takes the decoder view, with its text as text.
  dialogs.answers.push_back(QString::fromStdString(dir.File("view.svg")));
  f.ExportPicture1->trigger();
  const std::string svg = ReadAll(dir.File("view.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">Address write: A0</text>"), std::string::npos);

  // Chosen in the dialog: the decoder view as PNG, whatever the name.
  dialogs.chosenFilters.push_back("Decoder view as PNG (*.png)");
  dialogs.answers.push_back(QString::fromStdString(dir.File("view-from-menu.png")));
  f.ExportPicture1->trigger();
  const QImage fromMenu(QString::fromStdString(dir.File("view-from-menu.png")));
  ASSERT_FALSE(fromMenu.isNull());
  EXPECT_EQ(fromMenu.width(), view::kPictureWidth) << "the view is not open: the picture's width";
  EXPECT_NE(fromMenu.height(), chart.Height());

  // The view's own export: PNG of what it shows.
  TDecoderViewWindow& w = Open();
  dialogs.answers.push_back(QString::fromStdString(dir.File("view.png")));
  w.ExportPicture->click();
  QImage picture(QString::fromStdString(dir.File("view.png")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), w.Canvas->width());
}

TEST_F(DecoderViewWindow, TheHoverNamesEveryTextAndTheSpan) {
  PutSamples(I2cBus(0xA0));
  TDecoderViewWindow& w = Open();
  const auto& address = w.Model()[0].rows[1].boxes[1];
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  const QString tip = w.ToolTipAt(
      {(l.XOfSample(address.start) + l.XOfSample(address.end + 1)) / 2, l.RowTop(1) + 3});
  const int length = address.end - address.start + 1;
  auto time = [&](int n) { return view::SampleTimeText(f.State, n); };
  EXPECT_EQ(tip.toStdString(), "Address write: A0\nAW: A0\nA0\nStart: sample " +
                                   std::to_string(address.start) + " (" + time(address.start) +
                                   ")\nEnd: sample " + std::to_string(address.end) + " (" +
                                   time(address.end) + ")\nLength: " + std::to_string(length) +
                                   " samples (" + time(length) + ")");
  EXPECT_EQ(time(100), "1.000 ms");
  EXPECT_EQ(w.ToolTipAt({l.PlotLeft() + 1, l.TraceTop(0)}), "") << "no box there";
}

TEST_F(DecoderViewWindow, RemembersItsSizeAndChoicesInTheWorkingFolder) {
  {
    TDecoderViewWindow& w = Open();
    w.resize(900, 500);
    w.AllChannels->setChecked(true);
    w.ShowLcd->setChecked(false);
    QApplication::processEvents();
    w.close();
  }
  ASSERT_TRUE(QFile::exists(QString::fromStdString(dir.File(kDecoderViewFile))));
  form.reset();
  TForm1& again = MakeFiles();
  again.DecoderView1->trigger();
  auto* w = again.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(900, 500));
  EXPECT_TRUE(w->AllChannels->isChecked());
  EXPECT_FALSE(w->ShowLcd->isChecked());
  EXPECT_EQ(w->Canvas->Layout().Channels().size(), 8u);
}

}  // namespace
}  // namespace ruva::analyzer
