#pragma once
// Display and entry of the generator window: the refresh of all fields, the
// seven-segment display, the unit switches, the burst count field and the
// line drawing under the panels.

#include <QColor>

namespace ruva::platform {
class TRadioButton;
}

namespace ruva::pulsegen {

class TForm1;
class TCaptionPanel;

// Range selection, locks, the five fields written back, then the display.
void RefreshAll(TForm1& f);

// Chooses the shown quantity (the focused field's, else the one the mode
// caption names) and shows it.
void UpdateLedDisplay(TForm1& f);

// A unit switch: "us" <-> "ms" unless the time is locked; then RefreshAll.
void SwitchTimeUnit(TForm1& f, TCaptionPanel* panel, const ruva::platform::TRadioButton* lock);

// EditTN's text as the burst count: red (not a number), window colour and
// taken (1..65535) or yellow (kept); then the display.
void ReadBurstCount(TForm1& f);

// The fixed line drawing of PaintBox1 in the pen colour.
void DrawSignalSketch(TForm1& f, const QColor& color);

}  // namespace ruva::pulsegen
