// The decoder view on a screen of two (or, built with RUVA_TEST_SCALE, 1.5)
// device pixels per pixel: drawn at that scale in device pixels, so that
// lines and text stay sharp instead of being stretched. The suite's own main
// sets the screen's scale.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QStyleFactory>
#include <cmath>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/window/DecoderViewWindow.h"

namespace ruva::analyzer {
namespace {

#ifndef RUVA_TEST_SCALE
#define RUVA_TEST_SCALE 2
#endif
constexpr double kScale = RUVA_TEST_SCALE;

class DecoderViewHiDpi : public ruva::test::FilesFixture {};

TEST_F(DecoderViewHiDpi, DrawsInDevicePixelsAtTheScreensScale) {
  TForm1& f = MakeFiles();
  ASSERT_EQ(f.devicePixelRatioF(), kScale);
  test::TI2cWriter bus(4);
  bus.Idle(40);
  bus.Start();
  bus.Frame(0xA0, false);
  bus.Stop();
  bus.ClockLow(20);
  std::copy(bus.Samples().begin(), bus.Samples().end(), f.State.Samples.begin());
  f.State.ViewFirst = 0;
  f.State.ViewLast = 255;
  f.RedrawView(0, 255);
  f.DecoderView1->trigger();
  auto* w = f.findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(w, nullptr);
  w->ShowI2c->setChecked(true);
  QApplication::processEvents();
  EXPECT_EQ(w->Canvas->Scale(), kScale);
  EXPECT_EQ(w->Canvas->Pixels().Width(), static_cast<int>(std::ceil(kScale * w->Canvas->width())));
  EXPECT_EQ(w->Canvas->Pixels().Height(),
            static_cast<int>(std::ceil(kScale * w->Canvas->height())));

  // What the widget puts on the screen is its device-pixel drawing, 1:1.
  const QImage shown = w->Canvas->grab().toImage();
  ASSERT_EQ(shown.width(), w->Canvas->Pixels().Width());
  const view::TRasterCanvas& pixels = w->Canvas->Pixels();
  for (int y = 0; y < pixels.Height(); y += 3)
    for (int x = 0; x < pixels.Width(); x += 3)
      ASSERT_EQ(shown.pixel(x, y) | 0xFF000000u, pixels.Pixel(x, y)) << x << "," << y;

  // The drawing is the layout's at the screen's scale.
  view::TRasterCanvas expected(pixels.Width(), pixels.Height());
  view::DrawDecoderView(f.State, w->Model(), w->Canvas->Layout(), expected);
  EXPECT_EQ(
      std::vector<std::uint32_t>(pixels.Bits(), pixels.Bits() + pixels.Width() * pixels.Height()),
      std::vector<std::uint32_t>(expected.Bits(),
                                 expected.Bits() + expected.Width() * expected.Height()));
  EXPECT_EQ(w->Canvas->Layout().Scale(), kScale);
  // Boxes at the scale's row height, not stretched from scale 1.
  const view::TDecoderViewLayout l = w->Canvas->Layout();
  ASSERT_GT(l.RowCount(), 1);
  EXPECT_EQ(l.RowTop(1) - l.RowTop(0), static_cast<int>(view::kRowPitch * kScale + 0.5));
}

}  // namespace
}  // namespace ruva::analyzer

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(ruva::analyzer::kScale));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  return RUN_ALL_TESTS();
}
