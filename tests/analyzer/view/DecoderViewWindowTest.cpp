// Analyze > Decoder View on the real window: opened from the menu, following
// a capture and a Load, clicks and the wheel acting on the main window, the
// table, the CSV, the pictures and the remembered size.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/view/NativeTracks.h"
#include "analyzer/view/Picture.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/DecoderViewWindow.h"
#include "support/TempDir.h"

namespace ruva::analyzer {
namespace {

// Start, address byte `address`, data 0x3F, stop, then SCL low to the end.
std::vector<std::uint8_t> I2cBus(std::uint8_t address, int q = 4) {
  // With the default q of 4 the frames end early in the capture. Tests that need the data byte to
  // lie outside a 256-sample window pass 20, which stretches the same frames over more samples.
  test::TI2cWriter bus(q);
  bus.Idle(40);
  bus.Start();
  bus.Frame(address, false);
  bus.Frame(0x3F, false);
  bus.Stop();
  bus.Idle(20);
  std::vector<std::uint8_t> s = bus.Samples();
  // The writer yields only as many samples as were clocked, while a capture holds kSampleCount.
  // The padding value 2 has bit 0 (SCL) low and bit 1 (SDA) high, so no clock edge follows and the
  // analyzers find no further frame.
  s.resize(kSampleCount, 2);
  return s;
}

// Binary mode keeps line ends as written, so results can be compared byte for byte. A file that
// can't be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DecoderViewWindow : public ruva::test::FilesFixture {
 protected:
  // This reference belongs to the first main window. A test that calls form.reset() destroys that
  // window and must go on with the reference from its second MakeFiles() call.
  TForm1& f = MakeFiles();

  // Writes straight into the main window's state, then redraws with unchanged bounds, so that a
  // decoder view already open or opened later works on these samples. The vector must not be
  // longer than State.Samples, because std::copy checks no bounds.
  void PutSamples(const std::vector<std::uint8_t>& samples) {
    std::copy(samples.begin(), samples.end(), f.State.Samples.begin());
    f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  }
  // The window as the menu opens it, with both native analyzers switched on.
  TDecoderViewWindow& Open(bool analyzers = true) {
    f.DecoderView1->trigger();
    // The empty name matches by type alone, and the search stops at the form's direct children.
    // The check after it is an EXPECT because the ASSERT macros return without a value and can't
    // be used in a function that returns a reference.
    auto* w = f.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(w, nullptr);
    if (analyzers) {
      w->ShowI2c->setChecked(true);
      w->ShowLcd->setChecked(true);
    }
    return *w;
  }
  // The texts of row 1 ("Frames") of the first track, in capture order. It takes the first text of
  // each box, which is the longest wording, such as "Address write: A0" ahead of "AW: A0". The I2C
  // track must come first in the model; at() throws if the track or row is missing.
  static std::vector<std::string> FrameTexts(const TDecoderViewWindow& w) {
    std::vector<std::string> texts;
    for (const auto& b : w.Model().at(0).rows.at(1).boxes) texts.push_back(b.texts.front());
    return texts;
  }
  // Counts over all tracks and rows of the model, which is what the unfiltered table and the CSV
  // are measured against.
  static int Annotations(const TDecoderViewWindow& w) {
    return static_cast<int>(view::AllAnnotations(w.Model()).size());
  }
  // The canvas point, in widget pixels, over sample i of the row k (-1: a trace).
  static QPoint PointAt(TDecoderViewWindow& w, int i, int row = -1) {
    // The layout counts in canvas pixels, while mouse events use widget pixels, so both
    // coordinates are divided by the scale at the end. The middle between samples i and i + 1 is
    // taken so that rounding doesn't land on a neighbouring sample.
    const view::TDecoderViewLayout l = w.Canvas->Layout();
    const double s = l.Scale();
    const int x = (l.XOfSample(i) + l.XOfSample(i + 1)) / 2;
    const int y = row < 0 ? l.TraceTop(0) + 4 * s : l.RowTop(row) + 3 * s;
    return {static_cast<int>(x / s), static_cast<int>(y / s)};
  }
};

TEST_F(DecoderViewWindow, OpensFromTheMenuWithTheAnalyzersRowsAndTable) {
  PutSamples(I2cBus(0xA0));
  const QList<QAction*> items = f.Analyze->actions();
  // Right after Protocol Decoder..., among the additions; History... comes last.
  ASSERT_GE(items.indexOf(f.ProtocolDecoder1), 0);
  // indexOf gives -1 for an action that is not in the menu, and -1 + 1 would match an item at
  // index 0. The assertion before this one rules that out.
  EXPECT_EQ(items.indexOf(f.DecoderView1), items.indexOf(f.ProtocolDecoder1) + 1);
  EXPECT_EQ(f.DecoderView1->text(), "Decoder View");
  EXPECT_EQ(f.ExportPicture1->text(), "Export Picture...");
  // Opened without touching the check boxes, because their initial state is part of what is
  // tested.
  TDecoderViewWindow& w = Open(false);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isWindow());
  EXPECT_EQ(w.windowTitle(), "Decoder View");
  EXPECT_NE(w.maximumWidth(), w.minimumWidth()) << "resizable";
  // The native analyzers read fixed channels: off until switched on.
  EXPECT_FALSE(w.ShowI2c->isChecked());
  EXPECT_FALSE(w.ShowLcd->isChecked());
  EXPECT_TRUE(w.Model().empty());
  EXPECT_EQ(w.Canvas->Layout().RowCount(), 0);
  w.ShowI2c->setChecked(true);
  w.ShowLcd->setChecked(true);
  ASSERT_EQ(w.Model().size(), 2u);
  EXPECT_EQ(w.Model()[0].name, "I2C");
  EXPECT_EQ(w.Model()[1].name, "LCD");
  EXPECT_EQ(FrameTexts(w),
            (std::vector<std::string>{"Start", "Address write: A0", "Data write: 3F", "Stop"}));
  EXPECT_EQ(w.Table->model()->rowCount(), Annotations(w));
  // The pixels shown are those the drawing made: a box of the address frame.
  w.resize(1000, 900);
  // The resize must have reached the canvas before its layout and pixels are read, or the
  // coordinates below would belong to the old size.
  QApplication::processEvents();
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  // Row 1 holds Start, address, data and Stop in that order, so box 1 is the address frame. The
  // pixel read lies two to the right of and two below the box's corner, inside its filled area.
  const auto& address = w.Model()[0].rows[1].boxes[1];
  const int x = l.XOfSample(address.start) + 2;
  EXPECT_EQ(w.Canvas->Pixels().At(x, l.RowTop(1) + 2), view::ClassColour(0, 4))
      << x << " " << l.RowTop(1) << " " << w.Canvas->Pixels().Width() << "x"
      << w.Canvas->Pixels().Height() << " rows " << l.RowCount() << " start " << address.start;
  EXPECT_FALSE(srd::LibraryStarted()) << "no decoder chosen: the decoder library stays unloaded";
  // Only the LCD analyzer: the I2C rows go.
  w.ShowI2c->setChecked(false);
  ASSERT_EQ(w.Model().size(), 1u);
  EXPECT_EQ(w.Model()[0].name, "LCD");
}

TEST_F(DecoderViewWindow, FollowsANewCaptureAndALoad) {
  PutSamples(I2cBus(0xA0));
  // Saved before the new capture overwrites the samples, so that the Load at the end has an A0 bus
  // to bring back.
  SaveAs(dir.File("a0.DAT"));
  TDecoderViewWindow& w = Open();
  ASSERT_EQ(FrameTexts(w).at(1), "Address write: A0");

  // A capture arrives from the instrument.
  const std::vector<std::uint8_t> next = I2cBus(0xB2);
  // The fake instrument answers the "writeout" call. The zero timer puts the reply into the event
  // loop, so it arrives after the call has returned, as from a real port. With the form as
  // context, the timer is dropped if the form goes first.
  port.onCall = [&](const std::string& call) {
    if (call != "writeout") return;
    QTimer::singleShot(0, form.get(), [&] {
      // The reply is the letter D followed by one byte for each sample.
      std::vector<std::uint8_t> reply{'D'};
      reply.insert(reply.end(), next.begin(), next.end());
      port.Inject(reply);
    });
  };
  f.ButtonStart->click();
  // The capture completes through the event loop, so the test has to keep it running; it gives up
  // after 5 seconds. The Load further down is checked at once, without waiting.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FrameTexts(w).at(1) == "Address write: B2"; }, 5000));
  EXPECT_EQ(w.Table->model()->rowCount(), Annotations(w));

  LoadFrom(dir.File("a0.DAT"));
  EXPECT_EQ(FrameTexts(w).at(1), "Address write: A0");
}

TEST_F(DecoderViewWindow, ClicksPlaceTheMainCursorsAndTheWheelZoomsAroundThePointer) {
  PutSamples(I2cBus(0xA0));
  TDecoderViewWindow& w = Open();
  w.resize(1200, 700);
  // A window of 256 samples that holds both click targets, 700 and 800, and gives a sample enough
  // width to be hit exactly.
  f.State.ViewFirst = 600;
  f.State.ViewLast = 855;
  f.RedrawView(600, 855);
  QApplication::processEvents();
  QTest::mouseClick(w.Canvas, Qt::LeftButton, {}, PointAt(w, 700));
  EXPECT_EQ(f.State.Cursor1, 700);
  // The readout is the sample number times the sample time: at 10 us per sample, sample 700 reads
  // 7000us.
  EXPECT_EQ(f.Lab_C1Pos->text().toStdString(), std::to_string(700 * f.State.SampleTime) + "us")
      << "the main window's readout follows";
  QTest::mouseClick(w.Canvas, Qt::RightButton, {}, PointAt(w, 800));
  EXPECT_EQ(f.State.Cursor2, 800);
  // The right button must place the second cursor without disturbing the one set by the left
  // button.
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
  // An angle delta of 120 is one notch of a standard wheel in Qt. The event is built by hand
  // because it needs both the local and the global position of the pointer.
  QWheelEvent wheel(at, w.Canvas->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.Canvas, &wheel);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 1024);
  // Sample 512 lies a quarter of the way into 2048 samples. To stay there in a window of 1024 it
  // needs 256 samples to its left, so the view starts at 512 - 256 = 256. The tolerance covers the
  // rounding of the pointer to whole pixels.
  EXPECT_NEAR(f.State.ViewFirst, 256, 2);
  EXPECT_EQ(f.Label22->text().toInt(), f.State.ViewFirst) << "the main window redrew its view";
  EXPECT_NEAR(w.Canvas->Layout().SampleAt(at.x() * l.Scale()), 512, 1);
}

TEST_F(DecoderViewWindow, ATableRowCentresTheMainViewAndMarksTheAnnotation) {
  // The stretched bus puts the data byte beyond sample 400, outside the view 0..255 set below, so
  // that choosing its row has to move the view.
  PutSamples(I2cBus(0xA0, 20));
  f.State.ViewFirst = 0;
  f.State.ViewLast = 255;
  f.RedrawView(0, 255);
  TDecoderViewWindow& w = Open();
  w.resize(1000, 900);
  QApplication::processEvents();
  // Filtered to the data byte, which lies beyond the view.
  w.Filter->setText("data WRITE");
  ASSERT_EQ(w.Table->model()->rowCount(), 1);
  const int start = w.Model()[0].rows[1].boxes[2].start;
  ASSERT_GT(start, 400);
  // Column 4 holds the annotation's text; column 0, used for sorting below, holds its start
  // sample.
  const QModelIndex cell = w.Table->model()->index(0, 4);
  EXPECT_EQ(cell.data().toString(), "Data write: 3F");
  // Two values that match neither end of the annotation, so that a plain click moving the cursors
  // would show.
  f.State.Cursor1 = 7;
  f.State.Cursor2 = 9;
  QTest::mouseClick(w.Table->viewport(), Qt::LeftButton, {}, w.Table->visualRect(cell).center());
  EXPECT_EQ(f.State.Cursor1, 7) << "a report between the cursors keeps its range";
  EXPECT_EQ(f.State.Cursor2, 9);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 256);
  // A window of 256 samples has no middle sample. If it ran from start - 128 to start + 127, its
  // centre would be start - 0.5, hence the tolerance of one.
  EXPECT_NEAR((f.State.ViewFirst + f.State.ViewLast) / 2.0, start, 1.0);
  EXPECT_EQ(w.Canvas->Layout().View().first, f.State.ViewFirst) << "the view followed";
  // Marked: framed in white in the drawing.
  ASSERT_TRUE(w.Marked());
  EXPECT_EQ(view::Get(w.Model(), *w.Marked()).start, start);
  {
    const view::TDecoderViewLayout l = w.Canvas->Layout();
    // The pixel just left of the box's first one is read, since the mark is drawn around the box.
    EXPECT_EQ(w.Canvas->Pixels().At(l.XOfSample(start) - 1, l.RowTop(1) + 4), view::kMarkColour);
  }
  // Neither the main view drawn again nor a switch of what is drawn decodes
  // again, which would drop the mark.
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  // Two passes bring both switches back to where they began, so the rest of the test sees the same
  // drawing.
  for (int i = 0; i < 2; ++i) {
    w.AllRows->toggle();
    w.AllChannels->toggle();
  }
  EXPECT_TRUE(w.Marked()) << "decoded again";
  // Ctrl+click: the cursors on the annotation's start and end.
  const int end = w.Model()[0].rows[1].boxes[2].end;
  QTest::mouseClick(w.Table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    w.Table->visualRect(cell).center());
  EXPECT_EQ(f.State.Cursor1, start);
  EXPECT_EQ(f.State.Cursor2, end);

  // Sorting by sample, last first.
  w.Filter->clear();
  w.Table->sortByColumn(0, Qt::DescendingOrder);
  // Starts above the highest sample number, so the first row passes. Equal neighbours are allowed,
  // because annotations of different rows can begin at the same sample.
  int previous = kSampleCount;
  for (int r = 0; r < w.Table->model()->rowCount(); ++r) {
    const int sample = w.Table->model()->index(r, 0).data().toInt();
    EXPECT_LE(sample, previous);
    previous = sample;
  }
}

TEST_F(DecoderViewWindow, TheCsvExportHoldsEveryAnnotation) {
  // The lowest bit of the address byte is the I2C direction: 0x51 ends in 1 and is a read, unlike
  // the 0xA0 of the other tests. The text shows the whole byte, direction bit included.
  PutSamples(I2cBus(0x51));
  TDecoderViewWindow& w = Open();
  // The answer stands in for the file dialog, so it must be queued before the click that opens the
  // dialog.
  dialogs.answers.push_back(QString::fromStdString(dir.File("notes.csv")));
  w.ExportCsv->click();
  std::istringstream csv(ReadAll(dir.File("notes.csv")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  // Guards both lines[0] and the begin() + 1 further down, which need at least the heading.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "start sample,end sample,start s,end s,decoder,row,text");
  ASSERT_EQ(static_cast<int>(lines.size()) - 1, Annotations(w));
  // The helper below has 10 us written into it, so the test stops here if the fixture's sample
  // time differs. Sample 100 becomes 100 * 10 / 1e6 = 0.001000.
  ASSERT_EQ(f.State.SampleTime, 10);
  auto seconds = [](int sample) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", sample * 10 / 1e6);
    return std::string(text);
  };
  // Multisets leave the order of the lines open but still count duplicates. As the number of lines
  // was already compared, equal counts for the expected lines also mean that no extra line was
  // written.
  std::multiset<std::string> expected, written(lines.begin() + 1, lines.end());
  // The end time is taken from end + 1 because the last sample lasts a full sample time: an
  // annotation over samples 100..109 runs from 0.001000 to 0.001100 s, while the sample columns
  // still say 100 and 109.
  for (std::size_t t = 0; t < w.Model().size(); ++t)
    for (const auto& row : w.Model()[t].rows)
      for (const auto& b : row.boxes)
        expected.insert(std::to_string(b.start) + "," + std::to_string(b.end) + "," +
                        seconds(b.start) + "," + seconds(b.end + 1) + "," + w.Model()[t].name +
                        "," + row.name + "," + b.texts.front());
  for (const std::string& e : expected) EXPECT_EQ(written.count(e), expected.count(e)) << e;
  EXPECT_NE(ReadAll(dir.File("notes.csv")).find("Address read: 51"), std::string::npos);
}

TEST_F(DecoderViewWindow, ThePngOfTheChartIsTheWindowsChartPixels) {
  PutSamples(I2cBus(0xA0));
  f.State.Cursor1 = 300;
  f.State.ViewFirst = 0;
  f.State.ViewLast = 511;
  f.RedrawView(0, 511);
  // The analyzers' rows switched on, the window not shown.
  DecoderViewWindowOf(f).ShowI2c->setChecked(true);
  ASSERT_FALSE(DecoderViewWindowOf(f).isVisible());
  dialogs.answers.push_back(QString::fromStdString(dir.File("chart.png")));
  f.ExportPicture1->trigger();
  QImage image(QString::fromStdString(dir.File("chart.png")));
  ASSERT_FALSE(image.isNull());
  const view::TRasterCanvas& chart = f.ChartHost().ChartPixels();
  // The chart's pixels over the ruler, right of the channel names.
  const int left = image.width() - chart.Width();
  ASSERT_GT(left, 30);
  ASSERT_EQ(image.height() - chart.Height(), view::kRulerHeight);
  // An exact comparison, pixel by pixel. ASSERT stops at the first mismatch and names its place,
  // where EXPECT could report thousands.
  for (int y = 0; y < chart.Height(); ++y)
    for (int x = 0; x < chart.Width(); ++x)
      ASSERT_EQ(image.pixel(left + x, y), chart.Pixel(x, y)) << x << "," << y;
  // A name beside every trace, and ruler labels under the chart.
  auto ink = [&](int x0, int y0, int x1, int y1, QRgb ground) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += (image.pixel(x, y) | 0xFF000000u) != (ground | 0xFF000000u);
    return n;
  };
  const QRgb face = qRgb(view::kChartLabelFace.r, view::kChartLabelFace.g, view::kChartLabelFace.b);
  const QRgb ruler =
      qRgb(view::kRulerBackground.r, view::kRulerBackground.g, view::kRulerBackground.b);
  for (int ch = 0; ch < 8; ++ch)
    EXPECT_GT(ink(0, view::ChannelHighY(ch) - 2, left, view::ChannelLowY(ch) + 2, face), 10)
        << "CH" << ch;
  EXPECT_GT(ink(left, chart.Height() + 9, image.width(), image.height(), ruler), 40)
      << "ruler labels";

  // A name ending in .svg takes the decoder view, with its text as text.
  dialogs.answers.push_back(QString::fromStdString(dir.File("view.svg")));
  f.ExportPicture1->trigger();
  const std::string svg = ReadAll(dir.File("view.svg"));
  // rfind with position 0 can match only at the very start, so this checks what the file begins
  // with.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">Address write: A0</text>"), std::string::npos);

  // Chosen in the dialog: the decoder view as PNG, whatever the name.
  dialogs.chosenFilters.push_back("Decoder view as PNG (*.png)");
  dialogs.answers.push_back(QString::fromStdString(dir.File("view-from-menu.png")));
  f.ExportPicture1->trigger();
  const QImage fromMenu(QString::fromStdString(dir.File("view-from-menu.png")));
  ASSERT_FALSE(fromMenu.isNull());
  EXPECT_EQ(fromMenu.width(), view::kPictureWidth) << "the view is not open: the picture's width";
  // A height other than the chart's shows that the chart was not exported again.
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
  // ToolTipAt takes canvas pixels, as the layout gives them, so nothing is divided by the scale
  // here. The point is the middle of the address box, three pixels below the top of its row.
  const QString tip = w.ToolTipAt(
      {(l.XOfSample(address.start) + l.XOfSample(address.end + 1)) / 2, l.RowTop(1) + 3});
  // Both ends belong to the annotation, hence the + 1: samples 100..109 are 10 samples long.
  const int length = address.end - address.start + 1;
  auto time = [&](int n) { return view::SampleTimeText(f.State, n); };
  // First come all the texts of the box from longest to shortest, one to a line, then its start,
  // end and length in samples and in time.
  EXPECT_EQ(tip.toStdString(), "Address write: A0\nAW: A0\nA0\nStart: sample " +
                                   std::to_string(address.start) + " (" + time(address.start) +
                                   ")\nEnd: sample " + std::to_string(address.end) + " (" +
                                   time(address.end) + ")\nLength: " + std::to_string(length) +
                                   " samples (" + time(length) + ")");
  // 100 samples of 10 us are 1000 us. This pins the format of the helper, which the expected tip
  // above was itself built from.
  EXPECT_EQ(time(100), "1.000 ms");
  // Sample 2040 lies in the padding after the Stop, where the Frames row has no box.
  EXPECT_EQ(w.ToolTipAt({l.XOfSample(2040), l.RowTop(1) + 3}), "") << "no box there";
  // The label column names a row whole.
  EXPECT_EQ(w.ToolTipAt({4, l.RowTop(1) + 3}).toStdString(), "I2C Frames");
  // The traces take the capture's channel names.
  EXPECT_EQ(w.ToolTipAt({4, l.TraceTop(0) + 3}).toStdString(), "CH0");
  TNames names;
  names[0] = "clock";
  f.ChannelNaming().SetGiven(names);
  EXPECT_EQ(w.ToolTipAt({4, l.TraceTop(0) + 3}).toStdString(), "clock");
  // The drawing style carries the given names only: a channel without one stays empty here,
  // although the tip showed CH0 before the name was given.
  EXPECT_EQ(w.Style(1).channelNames.at(0), "clock");
  EXPECT_EQ(w.Style(1).channelNames.at(1), "");
  // A drag on the column's edge widens it, and the plot begins there.
  const QPoint edge(static_cast<int>(l.PlotLeft() / l.Scale()), 60);
  f.State.Cursor1 = 1000;
  QTest::mousePress(w.Canvas, Qt::LeftButton, {}, edge);
  // Built by hand so that the event carries the left button as held, which tells a drag from plain
  // pointer movement.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge.x() + 90, 60),
                   w.Canvas->mapToGlobal(QPointF(edge.x() + 90, 60)), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(w.Canvas, &move);
  QTest::mouseRelease(w.Canvas, Qt::LeftButton, {}, QPoint(edge.x() + 90, 60));
  EXPECT_EQ(w.LabelWidth(), edge.x() + 90);
  // LabelWidth is in widget pixels and the layout in canvas pixels; adding 0.5 before the cut to
  // an integer rounds to the nearest.
  EXPECT_EQ(w.Canvas->Layout().PlotLeft(), static_cast<int>((edge.x() + 90) * l.Scale() + 0.5));
  EXPECT_EQ(f.State.Cursor1, 1000) << "a drag on the edge places no cursor";
}

TEST_F(DecoderViewWindow, RemembersItsSizeAndChoicesInTheWorkingFolder) {
  {
    // The reference is kept in this block because the window goes away with the form below.
    TDecoderViewWindow& w = Open();
    w.resize(700, 450);
    w.AllChannels->setChecked(true);
    w.ShowLcd->setChecked(false);
    w.AllRows->setChecked(true);
    // A row is addressed by its decoder's name and its own, separated by a space; the same key
    // comes back from HiddenRows after the restart.
    w.SetRowShown("I2C Bits", false);
    // Lets the new size take effect before close() stores it.
    QApplication::processEvents();
    w.close();
  }
  ASSERT_TRUE(QFile::exists(QString::fromStdString(dir.File(kDecoderViewFile))));
  // Destroys the main window and the decoder view with it, so what the second one shows can come
  // only from the file. From here on f must not be used.
  form.reset();
  TForm1& again = MakeFiles();
  again.DecoderView1->trigger();
  auto* w = again.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(700, 450));
  EXPECT_TRUE(w->AllChannels->isChecked());
  EXPECT_FALSE(w->ShowLcd->isChecked());
  EXPECT_TRUE(w->ShowI2c->isChecked()) << "an analyzer switched on stays on";
  EXPECT_TRUE(w->AllRows->isChecked());
  EXPECT_EQ(w->HiddenRows(), std::vector<std::string>{"I2C Bits"});
  EXPECT_EQ(w->Canvas->Layout().Channels().size(), 8u);
}

// A RUVA.VIEW that is no small regular file is passed over at once, with a
// line naming it; the window opens as usual. Its next save replaces a file
// grown huge and leaves a device or a FIFO alone (link/AtomicFile.h).
TEST_F(DecoderViewWindow, ASettingsFileThatIsNoSmallRegularFileIsNamedAndPassedOver) {
  const std::string path = dir.File(kDecoderViewFile);
  struct TCase {
    const char* what;
    std::function<void()> make;
    const char* says;
    bool replaced;
  };
  // The huge file begins with a valid setting, which would switch AllChannels on if it were read.
  // Reading /dev/zero has no end, and opening a FIFO for reading normally blocks until a writer
  // comes, so a window that tried either would hang the test.
  const std::vector<TCase> cases = {
      {"20 MB",
       [&] { dir.Write(kDecoderViewFile, "allChannels=1\n" + std::string(20 << 20, '\n')); },
       "too large", true},
      {"/dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       "not a regular file", false},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path.c_str());
    // The entry must be in place before the window opens, as that is when the settings are read.
    // Any entry left by the previous case was removed first, because symlink and mkfifo fail on an
    // existing name.
    c.make();
    form.reset();
    TForm1& again = MakeFiles();
    again.DecoderView1->trigger();
    auto* w = again.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(w->Status->isVisibleTo(w));
    const std::string shown = w->Status->text().toStdString();
    EXPECT_NE(shown.find(path), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    EXPECT_FALSE(w->AllChannels->isChecked()) << "nothing of the passed-over file is used";
    // Changes one setting, so that the save made by close() has something recognisable to write.
    w->AllChannels->setChecked(true);
    w->close();
    QApplication::processEvents();
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link, so a symbolic link replaced by a
    // regular file would be noticed. EXPECT then compares the kind of entry with what the case
    // calls for.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), c.replaced);
    if (c.replaced) {
      // The leading newline matters: the huge file has the same setting on its very first line,
      // with nothing before it, so only a newly written file can match.
      EXPECT_NE(dir.Read(kDecoderViewFile).find("\nallChannels=1\n"), std::string::npos);
    }
  }
}

// The rows the layout shows, by name.
std::vector<std::string> ShownRows(TDecoderViewWindow& w) {
  std::vector<std::string> names;
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  for (int k = 0; k < l.RowCount(); ++k) {
    // The layout numbers the shown rows from 0, skipping hidden and empty ones; RowOf leads back
    // to the track and row in the model. The keys are the same strings as in the rows menu and in
    // HiddenRows.
    const auto [t, r] = l.RowOf(k);
    names.push_back(view::RowKey(w.Model()[t], w.Model()[t].rows[r]));
  }
  return names;
}

TEST_F(DecoderViewWindow, EmptyRowsHiddenRowsSwitchedOffAndTheLastDecoderRemoved) {
  PutSamples(I2cBus(0xA0));
  srd::TDecoderSetup i2c;
  i2c.id = "i2c";
  // The decoder's own inputs mapped to the channels that I2cBus drives: SCL on 0, SDA on 1. Set
  // returns an error text, and an empty one means that the choice was accepted.
  i2c.channels = {{"scl", 0}, {"sda", 1}};
  ASSERT_EQ(f.DecoderChoices().Set(srd::ChoiceOf({{i2c}})), "");
  // The native analyzers stay off, so the one track in the model is the chosen decoder's.
  TDecoderViewWindow& w = Open(false);
  ASSERT_EQ(w.Model().size(), 1u);
  int filled = 0, all = 0;
  for (const auto& row : w.Model()[0].rows) {
    filled += !row.boxes.empty();
    ++all;
  }
  // Without at least one empty row the AllRows switch would change nothing, and the counts below
  // would prove nothing.
  ASSERT_LT(filled, all) << "the decoder declares rows this capture leaves empty";
  EXPECT_EQ(static_cast<int>(ShownRows(w).size()), filled);
  w.AllRows->setChecked(true);
  EXPECT_EQ(static_cast<int>(ShownRows(w).size()), all);
  w.AllRows->setChecked(false);
  // A row switched off in the menu goes from the view and from its pictures.
  const std::string first = ShownRows(w).front();
  QAction* action = nullptr;
  for (QAction* a : w.RowsMenu->actions())
    if (a->text().toStdString() == first) action = a;
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isChecked());
  // Triggering a checked menu entry unchecks it, which hides the row; the second trigger further
  // down brings it back.
  action->trigger();
  EXPECT_EQ(static_cast<int>(ShownRows(w).size()), filled - 1);
  EXPECT_EQ(w.HiddenRows(), std::vector<std::string>{first});
  dialogs.answers.push_back(QString::fromStdString(dir.File("view.svg")));
  w.ExportPicture->click();
  // Row names are written as SVG text elements, so the search includes the surrounding marks and
  // can't be satisfied by the name occurring elsewhere.
  EXPECT_EQ(ReadAll(dir.File("view.svg")).find(">" + first + "</text>"), std::string::npos);
  action->trigger();
  EXPECT_EQ(static_cast<int>(ShownRows(w).size()), filled);
  // The choice emptied in the dialog: no decoder row is left anywhere.
  ASSERT_EQ(f.DecoderChoices().Set({}), "");
  EXPECT_TRUE(w.Model().empty());
  EXPECT_EQ(w.Canvas->Layout().RowCount(), 0);
  EXPECT_TRUE(w.RowsMenu->isEmpty());
  EXPECT_EQ(w.Table->model()->rowCount(), 0);
}

TEST_F(DecoderViewWindow, KeyboardSelectionMovesTheViewAndCopyTakesTheSelectedRows) {
  PutSamples(I2cBus(0xA0, 20));
  f.State.ViewFirst = 0;
  f.State.ViewLast = 255;
  // A value to watch: moving through the table by keyboard must leave the cursor where it is.
  f.State.Cursor1 = 5;
  f.RedrawView(0, 255);
  TDecoderViewWindow& w = Open();
  w.Filter->setText("write: ");  // the address and the data frame
  ASSERT_EQ(w.Table->model()->rowCount(), 2);
  w.Table->setFocus();
  const QModelIndex firstRow = w.Table->model()->index(0, 0);
  // Makes the first row both current and selected, as moving there by keyboard would.
  w.Table->selectionModel()->setCurrentIndex(
      firstRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int a = w.Table->model()->index(0, 0).data().toInt();
  const int b = w.Table->model()->index(1, 0).data().toInt();
  // The view can't begin before sample 0. A window of 256 can be centred on sample 128 or later;
  // for an earlier start it stays at 0..255, whose centre is 127.5.
  EXPECT_NEAR((f.State.ViewFirst + f.State.ViewLast) / 2.0, std::max(a, 128), 1.0);
  QTest::keyClick(w.Table, Qt::Key_Down);
  EXPECT_NEAR((f.State.ViewFirst + f.State.ViewLast) / 2.0, b, 1.0) << "Down followed";
  EXPECT_EQ(f.State.Cursor1, 5);
  ASSERT_TRUE(w.Marked());
  EXPECT_EQ(view::Get(w.Model(), *w.Marked()).start, b);
  // Extends the selection upwards from the second row, so the rows are selected bottom first. The
  // copied text must still have them in table order.
  QTest::keyClick(w.Table, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(w.Table->selectionModel()->selectedRows().size(), 2);
  // Emptied first, so that the lines checked below can come only from this copy.
  QApplication::clipboard()->clear();
  QTest::keyClick(w.Table, Qt::Key_C, Qt::ControlModifier);
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  // Exactly two parts also means that no newline follows the last row. The fields are separated by
  // tabs and follow the table's columns, with the start sample first and the text at index 4.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].split('\t').at(0).toInt(), a);
  EXPECT_EQ(lines[0].split('\t').at(4), "Address write: A0");
  EXPECT_EQ(lines[1].split('\t').at(4), "Data write: 3F");
  // The CSV holds what the filter shows, in its order.
  dialogs.answers.push_back(QString::fromStdString(dir.File("filtered.csv")));
  w.ExportCsv->click();
  const std::string csv = ReadAll(dir.File("filtered.csv"));
  // The whole file is compared, so a row that the filter hides would fail the test. As in the
  // unfiltered export, the end time belongs to the sample after the last one.
  EXPECT_EQ(csv, "start sample,end sample,start s,end s,decoder,row,text\n" + std::to_string(a) +
                     "," + std::to_string(w.Model()[0].rows[1].boxes[1].end) + "," +
                     view::SecondsText(f.State, a) + "," +
                     view::SecondsText(f.State, w.Model()[0].rows[1].boxes[1].end + 1) +
                     ",I2C,Frames,Address write: A0\n" + std::to_string(b) + "," +
                     std::to_string(w.Model()[0].rows[1].boxes[2].end) + "," +
                     view::SecondsText(f.State, b) + "," +
                     view::SecondsText(f.State, w.Model()[0].rows[1].boxes[2].end + 1) +
                     ",I2C,Frames,Data write: 3F\n");
}

TEST_F(DecoderViewWindow, DragScrollBarWheelKeysAndZoomsMoveTheMainView) {
  PutSamples(I2cBus(0xA0));
  TDecoderViewWindow& w = Open();
  w.resize(1000, 700);
  f.State.Cursor1 = 300;
  f.State.Cursor2 = 700;
  f.State.ViewFirst = 400;
  f.State.ViewLast = 655;
  f.RedrawView(400, 655);
  QApplication::processEvents();
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  // The width of the plot without the label column, in canvas pixels; the 256 samples of the view
  // are spread over it.
  const double plot = l.Width() - l.PlotLeft();
  // A drag of 200 pixels to the left shows what lay right of the window.
  const QPoint from = PointAt(w, 500);
  QTest::mousePress(w.Canvas, Qt::LeftButton, {}, from);
  // Ten steps of 20 pixels, each measured from the same starting point, as a real drag delivers
  // many moves and their effect must add up to the full distance once.
  for (int dx = 20; dx <= 200; dx += 20) {
    QMouseEvent move(QEvent::MouseMove, QPointF(from.x() - dx, from.y()),
                     w.Canvas->mapToGlobal(QPointF(from.x() - dx, from.y())), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(w.Canvas, &move);
  }
  QTest::mouseRelease(w.Canvas, Qt::LeftButton, {}, QPoint(from.x() - 200, from.y()));
  // The distance in canvas pixels times samples per pixel. With a plot 800 pixels wide and a scale
  // of 1, 200 pixels would be 200 * 256 / 800 = 64 samples, and the view would start at 464.
  EXPECT_NEAR(f.State.ViewFirst, 400 + 200 * l.Scale() * 256 / plot, 1.0);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 256);
  EXPECT_EQ(f.State.Cursor1, 300) << "a drag is no click";
  EXPECT_EQ(f.Label22->text().toInt(), f.State.ViewFirst) << "the main window moved with it";
  EXPECT_EQ(w.HorizontalBar->value(), f.State.ViewFirst);
  EXPECT_EQ(w.HorizontalBar->pageStep(), 256);
  // The scroll bar moves the view.
  w.HorizontalBar->setValue(1000);
  EXPECT_EQ(f.State.ViewFirst, 1000);
  EXPECT_EQ(f.State.ViewLast, 1255);
  // Shift+wheel pans by an eighth, it does not zoom.
  const QPoint at = PointAt(w, 1100);
  QWheelEvent wheel(at, w.Canvas->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ShiftModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.Canvas, &wheel);
  // An eighth of 256 samples is 32, and a notch forward goes towards earlier samples: 1000 - 32 =
  // 968.
  EXPECT_EQ(f.State.ViewFirst, 968);
  EXPECT_EQ(f.State.ViewLast - f.State.ViewFirst + 1, 256);
  // The keys.
  w.Canvas->setFocus();
  QTest::keyClick(w.Canvas, Qt::Key_Right);
  // An arrow key moves by the same eighth, 968 + 32 = 1000. With Shift it moves by a whole window,
  // 1000 - 256 = 744.
  EXPECT_EQ(f.State.ViewFirst, 1000);
  QTest::keyClick(w.Canvas, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(f.State.ViewFirst, 744);
  QTest::keyClick(w.Canvas, Qt::Key_End);
  EXPECT_EQ(f.State.ViewLast, 2047);
  // The window keeps its length at the end of the capture: 2048 - 256 = 1792 is the last place
  // where it can start.
  EXPECT_EQ(f.State.ViewFirst, 2048 - 256);
  QTest::keyClick(w.Canvas, Qt::Key_Home);
  EXPECT_EQ(f.State.ViewFirst, 0);
  // Zoom to the cursors, then to fit.
  w.ToCursors->click();
  EXPECT_EQ(f.State.ViewFirst, 300);
  EXPECT_EQ(f.State.ViewLast, 700);
  EXPECT_EQ(f.Label23->text().toInt(), 700);
  w.Fit->click();
  EXPECT_EQ(f.State.ViewFirst, 0);
  EXPECT_EQ(f.State.ViewLast, 2047);
}

TEST_F(DecoderViewWindow, RowsBelowTheWindowScrollUnderTheRuler) {
  PutSamples(I2cBus(0xA0));
  TDecoderViewWindow& w = Open();
  // All channels and all rows in a window only 420 pixels high, so that the content is taller than
  // the canvas and the scroll bar has a range.
  w.AllChannels->setChecked(true);
  w.AllRows->setChecked(true);
  w.resize(900, 420);
  QApplication::processEvents();
  ASSERT_TRUE(w.VerticalBar->isEnabled());
  ASSERT_GT(w.VerticalBar->maximum(), 0);
  w.VerticalBar->setValue(w.VerticalBar->maximum());
  const view::TDecoderViewLayout l = w.Canvas->Layout();
  const int last = l.RowCount() - 1;
  // At the lowest position the bottom edge of the last row must lie within the picture, or part of
  // it could not be reached.
  EXPECT_LE(l.RowTop(last) + l.RowHeight(), w.Canvas->Pixels().Height()) << "the last row shows";
  EXPECT_LT(l.TraceTop(0), l.RulerBottom()) << "the first trace went up under the ruler";
  // The ruler stays on top.
  EXPECT_EQ(w.Canvas->Pixels().At(2, 2), view::kRulerBackground);
}

TEST_F(DecoderViewWindow, ThePulseUnderThePointerAndTheCursorsAreReadOut) {
  std::vector<std::uint8_t> square(kSampleCount, 0);
  // Channel 0 is high for 3 samples and low for 7, repeating every 10 from sample 100. Near the
  // cursors, 400..402 are high, 403..409 low and 410..412 high again.
  for (int i = 100; i < 1900; ++i) square[i] = (i - 100) % 10 < 3 ? 1 : 0;
  PutSamples(square);
  f.State.ViewFirst = 380;
  f.State.ViewLast = 443;
  f.State.Cursor1 = 400;
  f.State.Cursor2 = 420;
  f.RedrawView(380, 443);
  TDecoderViewWindow& w = Open(false);
  w.AllChannels->setChecked(true);
  QApplication::processEvents();
  // The cursors are 20 samples apart: 20 * 10 us = 200 us, and 1 / 200 us = 5 kHz.
  EXPECT_TRUE(
      w.Readout->text().startsWith(QString::fromUtf8("\u0394t 200 \u00B5s   1/\u0394t 5 kHz")))
      << w.Readout->text().toStdString();
  QTest::mouseMove(w.Canvas, PointAt(w, 405));
  // Sample 405 lies in the low run 403..409, which is 7 samples or 70 us. With the 3 high samples
  // beside it the period is 10 samples, 100 us or 10 kHz, and the duty is 3 / 10.
  const QString low = QString::fromUtf8(
      "CH0 low 70 \u00B5s (7 samples)  \u00B7  period 100 \u00B5s (10 kHz)  \u00B7  duty 30.0 %");
  EXPECT_TRUE(w.Readout->text().endsWith(low)) << w.Readout->text().toStdString();
  // The pointer position is in widget pixels and ToolTipAt expects canvas pixels, hence the
  // conversion.
  EXPECT_EQ(w.ToolTipAt(w.Canvas->DevicePoint(PointAt(w, 405))), low);
  QTest::mouseMove(w.Canvas, PointAt(w, 411));
  EXPECT_TRUE(w.Readout->text().contains(QString::fromUtf8("CH0 high 30 \u00B5s (3 samples)")))
      << w.Readout->text().toStdString();
}

// The bounding box of the pixels that differ between two pictures.
QRect Difference(const QImage& a, const QImage& b) {
  // Starts as a null rectangle and grows by each differing pixel, so it stays null if the pictures
  // agree. Only the area common to both is compared.
  QRect box;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

QImage RenderSvg(const ruva::test::TTempDir& dir, const std::string& name, const std::string& svg) {
  const std::string in = dir.File(name + ".svg"), out = dir.File(name + ".png");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the converter reads it.
  std::ofstream(in, std::ios::binary) << svg;
  // Needs rsvg-convert on the machine. An independent renderer shows how the SVG looks outside
  // this program. The quotes allow for spaces in the path.
  const std::string command = "rsvg-convert '" + in + "' -o '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The same pixel format for each picture, without alpha, so that Difference compares colours
  // alone.
  return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

TEST_F(DecoderViewWindow, PictureTextIsReadBackFromTheSvgAndThePng) {
  PutSamples(I2cBus(0xA0));
  f.State.ViewFirst = 0;
  f.State.ViewLast = 300;
  // The drawing functions are called directly with the state and one track; no decoder view is
  // opened, so setting the view bounds needs no redraw.
  const view::TAnnotationModel with = {view::I2cTrack(CaptureOf(f.State))};
  view::TAnnotationModel without = with;
  const std::string text = "Address write: A0";
  ASSERT_EQ(without[0].rows[1].boxes[1].texts.front(), text);
  // A space: the box stays, its text goes.
  without[0].rows[1].boxes[1].texts = {" "};
  // The width of 1200 must be the same here and in the exports below, since the box found in this
  // layout is looked for at the same pixels in the pictures.
  const view::TDecoderViewLayout l(f.State, with, {}, 1200);
  const auto& box = with[0].rows[1].boxes[1];
  // QRect counts its bottom right corner as inside, hence the - 1 on both coordinates.
  const QRect boxRect(QPoint(l.XOfSample(box.start), l.RowTop(1)),
                      QPoint(l.XOfSample(box.end + 1) - 1, l.RowTop(1) + l.RowHeight() - 1));
  // Nothing is drawn on this canvas; it serves only to measure the text in the font used for
  // boxes.
  view::TRasterCanvas measure(1, 1);
  const int width = measure.LabelWidth(text, view::kBoxPx);

  const std::string svg = view::DecoderViewSvg(f.State, with, {}, 1200);
  EXPECT_NE(svg.find("font-family=\"DejaVu Sans, sans-serif\""), std::string::npos);
  EXPECT_NE(svg.find(">" + text + "</text>"), std::string::npos);
  // The two pictures differ only in this one text, so the box around their differences is the
  // outline of the drawn letters.
  const QRect fromSvg =
      Difference(RenderSvg(dir, "with", svg),
                 RenderSvg(dir, "without", view::DecoderViewSvg(f.State, without, {}, 1200)));
  ASSERT_FALSE(fromSvg.isNull()) << "the renderer drew the text";
  EXPECT_TRUE(boxRect.contains(fromSvg)) << "inside its box";
  EXPECT_NEAR(fromSvg.width(), width, 4) << "in the font the layout measured";

  const auto png = [&](const view::TAnnotationModel& m) {
    const std::string bytes = view::DecoderViewPng(f.State, m, {}, 1200).Value();
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()))
        .convertToFormat(QImage::Format_RGB32);
  };
  const QImage pngWith = png(with);
  const QRect fromPng = Difference(pngWith, png(without));
  ASSERT_FALSE(fromPng.isNull());
  EXPECT_TRUE(boxRect.contains(fromPng));
  EXPECT_NEAR(fromPng.width(), width, 3);
  EXPECT_GE(fromPng.height(), 7) << "capitals of an 11-pixel font";
  // Text drawn without smoothing would leave little more than the letter and box colours; the
  // shades in between come from smoothed edges.
  std::set<QRgb> shades;
  for (int y = fromPng.top(); y <= fromPng.bottom(); ++y)
    for (int x = fromPng.left(); x <= fromPng.right(); ++x) shades.insert(pngWith.pixel(x, y));
  EXPECT_GT(shades.size(), 5u) << "anti-aliased";
}

TEST_F(DecoderViewWindow, OpensInsideTheScreenAndAPlaceOffTheScreensIsMovedOn) {
  TDecoderViewWindow& w = Open(false);
  QApplication::processEvents();
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_LE(w.frameGeometry().width(), screen.width());
  EXPECT_LE(w.frameGeometry().height(), screen.height());
  EXPECT_TRUE(screen.intersects(w.frameGeometry()));
  // Far past the lower right corner of the screen, so that the place stored by close() is one
  // where no part of the window could be seen.
  w.move(screen.right() + 3000, screen.bottom() + 3000);
  QApplication::processEvents();
  w.close();
  form.reset();
  TForm1& again = MakeFiles();
  again.DecoderView1->trigger();
  auto* reopened = again.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(reopened, nullptr);
  QApplication::processEvents();
  // The restored window has to overlap the usable area of its screen; it need not lie wholly
  // inside it.
  EXPECT_TRUE(reopened->screen()->availableGeometry().intersects(reopened->frameGeometry()))
      << reopened->frameGeometry().x() << "," << reopened->frameGeometry().y();
}

}  // namespace
}  // namespace ruva::analyzer
