// The generator window's controls, placed as designed (pixels within the
// client area).

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "pulsegen/window/Look.h"
#include "pulsegen/window/Takt_u01.h"

namespace ruva::pulsegen {

using ruva::platform::Place;
using ruva::platform::SetColors;
using ruva::platform::TEnhancedEdit;
using ruva::platform::TPanel;
using ruva::platform::TRadioButton;
using TBevel = ruva::platform::TPanel::TBevel;

namespace {

// Creates a panel with the raised outer and lowered inner bevel that Panel1 to Panel4 share. x and
// y count from the parent's corner, so a control on a panel is placed relative to that panel, not
// to the window.
TPanel* MakePanel(QWidget* parent, int x, int y, int w, int h, const char* name,
                  const QColor& color) {
  auto* p = Place(new TPanel(parent), x, y, w, h, name);
  p->SetBevel(TBevel::Raised);  // a panel's usual outer bevel
  p->SetInnerBevel(TBevel::Lowered);
  SetColors(p, color, kWindowText);
  return p;
}

// The alignment only shows while the label is wider or taller than its text. The default keeps the
// text at the top left, which suits labels that later grow from their left edge.
QLabel* MakeLabel(QWidget* parent, int x, int y, int w, int h, const char* name,
                  const QString& text, const QFont& font, const QColor& color,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
  auto* l = Place(new QLabel(text, parent), x, y, w, h, name);
  l->setFont(font);
  l->setAlignment(align);
  ruva::platform::SetTextColor(l, color);
  return l;
}

// A label that grows with its caption from its left edge, never below its design width.
void AutoSize(QLabel* l) {
  // Both properties go in before SetCaption runs, so the width recorded is the one given at design
  // time and not one that a caption has already stretched.
  l->setProperty("autoSize", true);
  l->setProperty("designWidth", l->width());
  SetCaption(l, l->text());
}

// Builds one of the five value fields, all 89 x 24 and starting at "0". At x = 36 a field ends at
// 125, which leaves 3 pixels before the unit panels at 128. capitals is false for EditFRQ alone.
TEnhancedEdit* MakeValueEdit(QWidget* parent, int x, int y, const char* name, const char* hint,
                             bool capitals) {
  auto* e = Place(new TEnhancedEdit(parent), x, y, 89, 24, name);
  e->setText("0");
  e->setToolTip(hint);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  e->setFrame(false);
  e->SetCharCaseUpper(capitals);
  e->SetColor(kWindow);
  return e;
}

}  // namespace

// Creates each parent before its children, because the panels are passed on as parents. The
// control pointers are null until this has run, so anything that uses a control must come later.
// Run it once per window: a second run would create a second set and overwrite the pointers. Qt
// deletes the controls along with their parents.
void TForm1::BuildControls() {
  Panel1 = MakePanel(this, 8, 4, 337, 65, "Panel1", kGreen);
  LEDDisplay1 = Place(new ruva::platform::TLEDDisplay(Panel1), 64, 12, 225, 36, "LEDDisplay1");
  LEDDisplay1->SetNumDigits(8);
  LEDDisplay1->SetFractionDigits(3);
  LEDDisplay1->SetContrast(5);
  LEDDisplay1->SetColors(kGreen, kLime);
  LabelDisplayMode = MakeLabel(Panel1, 8, 20, 16, 22, "LabelDisplayMode", "Ti", ArialFont(19),
                               kLime, Qt::AlignCenter);
  LabelDisplayUnits = MakeLabel(Panel1, 296, 20, 20, 22, "LabelDisplayUnits", "us", ArialFont(19),
                                kLime, Qt::AlignCenter);
  AutoSize(LabelDisplayMode);
  AutoSize(LabelDisplayUnits);
  LabelBURST = MakeLabel(Panel1, 8, 4, 31, 14, "LabelBURST", "CONT.", ArialFont(11), kLime);
  AutoSize(LabelBURST);
  // Not given to AutoSize: the text is right-aligned against x = 312 + 17 = 329, and growing from
  // the left edge would move that side.
  Label1 = MakeLabel(Panel1, 312, 45, 17, 16, "Label1", "*", SystemFont(), kLime,
                     Qt::AlignRight | Qt::AlignTop);
  Label3 = MakeLabel(Panel1, 9, 45, 53, 14, "Label3", "NoConnect", ArialFont(11), kLime);
  AutoSize(Label3);

  Panel2 = MakePanel(this, 8, 72, 209, 193, "Panel2", kGray);
  LabelTI = MakeLabel(Panel2, 16, 16, 16, 16, "LabelTI", "Ti", SystemFont(), Qt::white);
  LabelTP = MakeLabel(Panel2, 16, 48, 16, 16, "LabelTP", "Tp", SystemFont(), Qt::white);
  LabelPW = MakeLabel(Panel2, 12, 84, 20, 16, "LabelPW", "Pw", SystemFont(), Qt::white);
  LabelPER = MakeLabel(Panel2, 8, 120, 28, 16, "LabelPER", "Per.", SystemFont(), Qt::white);
  LabelFRQ = MakeLabel(Panel2, 8, 152, 28, 16, "LabelFRQ", "Frq.", SystemFont(), Qt::white);
  LabelPWunits = MakeLabel(Panel2, 140, 84, 11, 16, "LabelPWunits", "%", SystemFont(), Qt::white);
  LabelPERunits =
      MakeLabel(Panel2, 136, 120, 16, 16, "LabelPERunits", "us", SystemFont(), Qt::white);
  LabelFRQunits =
      MakeLabel(Panel2, 136, 152, 18, 16, "LabelFRQunits", "Hz", SystemFont(), Qt::white);
  for (QLabel* l :
       {LabelTI, LabelTP, LabelPW, LabelPER, LabelFRQ, LabelPWunits, LabelPERunits, LabelFRQunits})
    AutoSize(l);

  // Both unit switches start at "us". They are caption panels rather than labels because they
  // report clicks, and they end at 128 + 33 = 161, clear of the lock buttons at 172.
  auto makeUnits = [this](int y, const char* name) {
    auto* p = Place(new TCaptionPanel("us", Panel2), 128, y, 33, 25, name);
    p->SetBevel(TBevel::Raised);
    p->SetInnerBevel(TBevel::Lowered);
    SetColors(p, kGray, Qt::white);
    p->setFont(SystemFont());
    p->setToolTip("Switch Units [us/ms]");
    return p;
  };
  PanelTIunits = makeUnits(12, "PanelTIunits");
  PanelTPunits = makeUnits(44, "PanelTPunits");

  EditTI = MakeValueEdit(Panel2, 36, 12, "EditTI", "Pulse HIGH-Time", true);
  EditTP = MakeValueEdit(Panel2, 36, 44, "EditTP", "Pulse LOW-Time", true);
  EditPW = MakeValueEdit(Panel2, 36, 80, "EditPW", "Duty-Cycle", true);
  EditPER = MakeValueEdit(Panel2, 36, 116, "EditPER", "Periode", true);
  EditFRQ = MakeValueEdit(Panel2, 36, 149, "EditFRQ", "Frequency", false);

  // Puts each lock into m_lockGroup, which ties the four together, so a new lock must be made here
  // as well. None is checked at this point.
  auto makeLock = [this](int y, const char* name) {
    auto* b = Place(new TRadioButton(QString(), Panel2), 172, y, 17, 17, name);
    b->setToolTip("LOCK");
    SetColors(b, kGray, Qt::white);
    m_lockGroup.Add(b);
    return b;
  };
  RadioButtonLockTI = makeLock(16, "RadioButtonLockTI");
  RadioButtonLockTP = makeLock(48, "RadioButtonLockTP");
  RadioButtonLockPW = makeLock(84, "RadioButtonLockPW");
  // At y = 132 this button spans 132 to 149, between the period field (116 to 140) and the
  // frequency field (149 to 173). The other three sit beside their own fields.
  RadioButtonLockPER = makeLock(132, "RadioButtonLockPER");

  Panel4 = MakePanel(this, 220, 72, 125, 77, "Panel4", kGray);
  CheckBoxBURST = Place(new QCheckBox("Burst-Mode", Panel4), 16, 12, 101, 17, "CheckBoxBURST");
  CheckBoxBURST->setFont(SystemFont());
  CheckBoxBURST->setToolTip("BURST-Mode On/Off");
  // Click focus lets the mouse focus the box but keeps Tab from stopping on it, which matches the
  // tab order below, where neither this box nor EditTN is listed.
  CheckBoxBURST->setFocusPolicy(Qt::ClickFocus);
  SetColors(CheckBoxBURST, kGray, Qt::white);
  EditTN = Place(new TEnhancedEdit(Panel4), 16, 37, 89, 24, "EditTN");
  EditTN->setText("100");
  EditTN->setToolTip("Burst Pulse-Count");
  EditTN->setFont(SystemFont());
  EditTN->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EditTN->setFrame(false);
  EditTN->SetCharCaseUpper(true);
  // Turned on for the burst count only; the fields made by MakeValueEdit leave this setting alone.
  EditTN->SetEscRestores(true);
  EditTN->setFocusPolicy(Qt::ClickFocus);
  EditTN->SetColor(kWindow);

  // Ends at 152 + 113 = 265, level with the bottom of Panel2 at 72 + 193. A change of height in
  // one needs the same change in the other to keep them flush.
  Panel3 = MakePanel(this, 220, 152, 125, 113, "Panel3", kBtnShadow);
  auto makeButton = [this](int y, const char* name, const char* text) {
    auto* b = Place(new QPushButton(text, Panel3), 12, y, 101, 25, name);
    // Keeps Enter from pressing the button as an automatic default if the window ever sits inside
    // a dialog.
    b->setAutoDefault(false);
    return b;
  };
  ButtonSTART = makeButton(12, "ButtonSTART", "START");
  ButtonBREAK = makeButton(40, "ButtonBREAK", "BREAK");
  // There is nothing to break off at start-up. No control has been given the focus yet, so the
  // plain Qt call is enough here.
  ButtonBREAK->setEnabled(false);
  ButtonEXIT = makeButton(76, "ButtonEXIT", "EXIT");

  PaintBox1 = Place(new ruva::platform::TPaintBox(this), 8, 268, 337, 13, "PaintBox1");
  SetColors(PaintBox1, kBtnFace, kWindowText);
  // The image takes its size from the placed control, so this must follow Place. A new QImage has
  // undefined pixels, hence the fill before the paint handler is called for the first time.
  PaintBox1->Image() = QImage(PaintBox1->size(), QImage::Format_RGB32);
  PaintBox1->Image().fill(kBtnFace);
  PaintBox1Paint();
  // The LED is a child of the window, not of the paint box, and covers its pixels 13 to 25 from
  // the left. Raising it keeps it in front of the box it overlaps.
  LED1 = Place(new ruva::platform::TLED(this), 21, 268, 12, 13, "LED1");
  LED1->SetColor(ruva::platform::TLedColor::lcYellow);
  LED1->raise();

  // Only created here: it has no interval yet and is not running.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");

  // Tab order: the value fields, the locks, then START, BREAK and EXIT.
  QWidget* order[] = {EditTI,
                      EditTP,
                      EditPW,
                      EditPER,
                      EditFRQ,
                      RadioButtonLockTI,
                      RadioButtonLockTP,
                      RadioButtonLockPW,
                      RadioButtonLockPER,
                      ButtonSTART,
                      ButtonBREAK,
                      ButtonEXIT};
  // Qt sets the tab order in pairs, so 12 controls need 11 calls, each starting from the control
  // that ended the last one. Skipping a pair would break the chain. The test on i + 1 keeps the
  // second index inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace ruva::pulsegen
