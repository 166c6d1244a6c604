/*
 * Turns the window's controls into model input and the model's results into what the user sees.
 * Quantities live in State; the units live only in the captions, which the models read back
 * through the view. Refreshing, switching a unit and reading the burst count end with the
 * seven-segment display, so it follows the state they leave.
 */
#include "pulsegen/window/Entry.h"

#include <QLabel>
#include <QPainter>

#include "pulsegen/DisplayModel.h"
#include "pulsegen/NumberSyntax.h"
#include "pulsegen/TimingModel.h"
#include "pulsegen/window/Look.h"
#include "pulsegen/window/Takt_u01.h"

namespace ruva::pulsegen {

namespace {

EDisplayFocus FocusedField(const TForm1& f) {
  if (f.EditTI->hasFocus()) return EDisplayFocus::TI;
  if (f.EditTP->hasFocus()) return EDisplayFocus::TP;
  if (f.EditPW->hasFocus()) return EDisplayFocus::PW;
  if (f.EditPER->hasFocus()) return EDisplayFocus::PER;
  if (f.EditFRQ->hasFocus()) return EDisplayFocus::FRQ;
  if (f.EditTN->hasFocus()) return EDisplayFocus::TN;
  return EDisplayFocus::None;
}

}  // namespace

// The display comes last because it reads the quantities and unit captions that RefreshFields has
// just settled.
void RefreshAll(TForm1& f) {
  RefreshFields(f.State, f.View());
  UpdateLedDisplay(f);
}

void UpdateLedDisplay(TForm1& f) {
  // The mode caption is input as well as output: with no field focused, the "Tp" written by the
  // last call keeps mode 2.
  f.State.DisplayMode = ChooseDisplayMode(FocusedField(f), f.LabelDisplayMode->text().toStdString(),
                                          f.State.DisplayMode);
  const auto shown = DisplayShown(f.State.DisplayMode, f.State, f.View());
  if (!shown) return;
  f.LEDDisplay1->SetFractionDigits(shown->fractionDigits);
  SetCaption(f.LabelDisplayMode, QString::fromStdString(shown->modeCaption));
  SetCaption(f.LabelDisplayUnits, QString::fromStdString(shown->unitsCaption));
  f.LEDDisplay1->SetValue(static_cast<double>(shown->value));
}

void SwitchTimeUnit(TForm1& f, TCaptionPanel* panel, const ruva::platform::TRadioButton* lock) {
  if (lock->isChecked()) return;
  // Only the unit of the text changes, the time stays in us: 500 us then reads 0.500.
  panel->SetCaption(panel->Caption() == "us" ? "ms" : "us");
  RefreshAll(f);
}

// "$64" is taken as 100, "70000" turns yellow and "12a" red; after a refusal BurstCount keeps its
// last accepted value, which the next start command sends.
void ReadBurstCount(TForm1& f) {
  const auto n = ParseCountText(f.EditTN->text().toStdString());
  if (!n) {
    f.EditTN->SetColor(kRed);
  } else if (*n >= 1 && *n <= kMaxCount) {
    f.EditTN->SetColor(kWindow);
    f.State.BurstCount = *n;
  } else {
    f.EditTN->SetColor(kYellow);
  }
  UpdateLedDisplay(f);
}

void DrawSignalSketch(TForm1& f, const QColor& color) {
  QImage& image = f.PaintBox1->Image();
  QPainter p(&image);
  p.setPen(QPen(color, 1, Qt::SolidLine));
  // Source mode replaces pixels instead of blending, so drawing again does not build up colour.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  auto polyline = [&p](std::initializer_list<QPoint> points) {
    p.drawPolyline(points.begin(), static_cast<int>(points.size()));
  };
  polyline({{0, 3}, {294, 3}});
  polyline({{0, 6}, {294, 6}});
  // One wide and two narrow pulses above the upper line ...
  polyline({{294, 3},
            {294, 0},
            {303, 0},
            {303, 3},
            {306, 3},
            {306, 0},
            {309, 0},
            {309, 3},
            {312, 3},
            {312, 0},
            {315, 0},
            {315, 3},
            {342, 3}});
  // ... and four narrow ones below the lower line.
  polyline({{294, 6},
            {294, 9},
            {297, 9},
            {297, 6},
            {300, 6},
            {300, 9},
            {303, 9},
            {303, 6},
            {306, 6},
            {306, 9},
            {309, 9},
            {309, 6},
            {312, 6},
            {312, 9},
            {315, 9},
            {315, 6},
            {342, 6}});
  // update() only queues the repaint, so p has finished with the image by then.
  f.PaintBox1->update();
}

}  // namespace ruva::pulsegen
