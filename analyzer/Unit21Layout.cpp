// The analyzer window's controls and menu, placed as designed (pixels within
// the client area).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/window/Colors.h"

namespace ruva::analyzer {

using ruva::platform::Place;
using ruva::platform::SetColors;
using ruva::platform::SetTextColor;
using ruva::platform::TBoxIcon;
using ruva::platform::TClickLabel;
using ruva::platform::TEdit;
using ruva::platform::TLED;
using ruva::platform::TPaintBox;
using ruva::platform::TPanel;
using ruva::platform::TRadioButton;
using TBevel = ruva::platform::TPanel::TBevel;

namespace {

// Places count from the parent's corner, not the window's. An alignment passed in replaces the
// whole default, so it must carry its vertical flag too.
QLabel* MakeLabel(QWidget* parent, int x, int y, int w, int h, const char* name,
                  const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
  auto* l = Place(new QLabel(text, parent), x, y, w, h, name);
  l->setAlignment(align);
  return l;
}

// Sets the outer bevel only; a caller that wants a double edge adds SetInnerBevel itself.
TPanel* MakePanel(QWidget* parent, int x, int y, int w, int h, const char* name, TBevel bevel,
                  const QColor& color = kBtnFace) {
  auto* p = Place(new TPanel(parent), x, y, w, h, name);
  p->SetBevel(bevel);
  SetColors(p, color, kWindowText);
  return p;
}

QPushButton* MakeButton(QWidget* parent, int x, int y, int w, int h, const char* name,
                        const QString& text, const QString& hint = {}) {
  auto* b = Place(new QPushButton(text, parent), x, y, w, h, name);
  b->setToolTip(hint);
  // Tab still reaches the button, but a mouse click leaves the keyboard focus where it was, for
  // instance in the trigger word field.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

// Read-out label of the cursor panel: bold in a colour on the panel's shadow
// grey. Cursor 1's read-outs share their right edge, cursor 2's their left.
QLabel* MakeReadout(QWidget* parent, int x, int y, int w, const char* name, const QString& text,
                    const QColor& color, Qt::Alignment side) {
  // The vertical flag is added here, so callers pass the left or right side alone.
  auto* l = MakeLabel(parent, x, y, w, 16, name, text, side | Qt::AlignTop);
  SetColors(l, kBtnShadow, color);
  return l;
}

}  // namespace

// Creates the widgets under c and stores them in the members; their click handlers are connected
// elsewhere. Must run before ConnectFileHandlers, which connects Memo1. The order of creation
// matters: among children of one parent, a later one lies above an earlier one, and several of
// them overlap on purpose.
void TForm1::BuildControls(QWidget* c) {
  Bevel2 = Place(new QFrame(c), 48, 4, 529, 221, "Bevel2");
  Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
  // A black backing for the chart, made first so that it stays beneath. Shape1 spans x 48 to 576
  // and PaintBox1 56 to 568, which leaves a black margin of 8 pixels at each side and 4 above and
  // below.
  Shape1 = Place(new QFrame(c), 48, 4, 528, 205, "Shape1");
  SetColors(Shape1, Qt::black, Qt::black);

  PaintBox1 = Place(new TPaintBox(c), 56, 8, 512, 197, "PaintBox1");
  SetColors(PaintBox1, Qt::black, Qt::white);
  PaintBox1->Image().fill(Qt::black);

  // Each tuple holds the address of a member, so the loop can store the new label in it. The
  // labels end at x 76 and begin at 548, leaving room between them for PaintBox2 at 84 to 541.
  for (auto [label, x, name, text] : {std::tuple{&Label22, 48, "Label22", "0000"},
                                      std::tuple{&Label23, 548, "Label23", "2047"}}) {
    *label = MakeLabel(c, x, 208, 28, 15, name, text, Qt::AlignRight | Qt::AlignVCenter);
    (*label)->setFont(ArialFont(12));
    SetColors(*label, Qt::black, Qt::white);
  }

  PaintBox2 = Place(new TPaintBox(c), 84, 212, 457, 9, "PaintBox2");
  SetColors(PaintBox2, Qt::black, Qt::white);
  PaintBox2->Image().fill(Qt::black);
  PaintBox3 = Place(new TPaintBox(c), 428, 264, 149, 10, "PaintBox3");

  Panel5 = MakePanel(c, 4, 4, 41, 221, "Panel5", TBevel::Lowered);
  Panel5->SetInnerBevel(TBevel::Raised);
  static const char* kChannelNames[8] = {"Label1", "Label2", "Label3", "Label4",
                                         "Label5", "Label6", "Label7", "Label8"};
  // The index counts rows from the top, not channels: k = 0 is CH 7 at y 12, k = 7 is CH 0 at y
  // 180. Code that has a channel number must use 7 - channel.
  for (int k = 0; k < 8; ++k) {
    ChannelLabels[k] = MakeLabel(Panel5, 4, 12 + 24 * k, 31, 16, kChannelNames[k],
                                 QStringLiteral("CH %1").arg(7 - k));
    SetTextColor(ChannelLabels[k], kDarkPurple);
  }
  SetColors(Label8, kBtnFace, kDarkPurple);

  Panel4 = MakePanel(c, 48, 228, 529, 29, "Panel4", TBevel::Lowered, kBtnShadow);
  Panel4->SetInnerBevel(TBevel::Raised);
  // A child of Panel4, so its place counts from the panel: 16, 8 inside a panel at 48, 228 is 64,
  // 236 in the client area.
  RadioButton6 = Place(new TRadioButton("TIMING", Panel4), 16, 8, 65, 17, "RadioButton6");
  RadioButton5 = Place(new TRadioButton("STATE", Panel4), 92, 8, 65, 17, "RadioButton5");
  for (auto* b : {RadioButton6, RadioButton5}) {
    SetColors(b, kBtnShadow, Qt::white);
    m_displayGroup.Add(b);
  }
  RadioButton6->setChecked(true);  // the design state; start-up leaves it

  // This row lies over Panel4 but belongs to c, so its places count from the client area. Made
  // before Panel4, the buttons would be hidden behind it.
  Button1 = MakeButton(c, 232, 232, 29, 21, "Button1", "<<");
  Button2 = MakeButton(c, 268, 232, 29, 21, "Button2", "<");
  Panel1 = MakePanel(c, 308, 228, 37, 53, "Panel1", TBevel::Raised, kBtnShadow);
  Panel1->SetInnerBevel(TBevel::Lowered);
  Button3 = MakeButton(Panel1, 4, 4, 29, 21, "Button3", "T", "Click to find Triggermark");
  SetColors(Button3, kBtnFace, Qt::red);  // a button face, not the panel's shadow grey
  // Keeps Qt from filling the button's whole rectangle with the palette colour before the style
  // draws it. It follows SetColors so that this setting is the last one made.
  Button3->setAutoFillBackground(false);
  CheckBox2 = Place(new QCheckBox(Panel1), 8, 32, 17, 17, "CheckBox2");
  CheckBox2->setToolTip("Show all Triggerevents");
  Button4 = MakeButton(c, 356, 232, 29, 21, "Button4", ">");
  Button5 = MakeButton(c, 392, 232, 29, 21, "Button5", ">>");
  ZoomIn = MakeButton(c, 436, 232, 29, 21, "ZoomIn", "Z+", "Zoom-In");
  ZoomOut = MakeButton(c, 472, 232, 29, 21, "ZoomOut", "Z-", "Zoom-Out");
  // Two pixels wider than designed: the free sans font runs wider than the old one.
  cbScreenLock = Place(new QCheckBox("LOCK", c), 516, 236, 51, 17, "cbScreenLock");
  cbScreenLock->setLayoutDirection(Qt::RightToLeft);  // the box on the right of the text
  cbScreenLock->setFont(ArialFont(11));
  cbScreenLock->setToolTip("Lock Screenposition");
  SetColors(cbScreenLock, kBtnShadow, Qt::white);

  Panel6 = MakePanel(c, 4, 264, 221, 117, "Panel6", TBevel::Lowered);
  // The captions belong to Panel6, the fields beside them to c. Label9 at 12, 21 in the panel is
  // 16, 285 in the client area, next to the field at 104, 280.
  Label9 = MakeLabel(Panel6, 12, 21, 81, 16, "Label9", "TriggerWord");
  Label10 = MakeLabel(Panel6, 12, 53, 81, 16, "Label10", "SampleTime");
  Label13 = MakeLabel(Panel6, 20, 85, 72, 16, "Label13", "Pre-Trigger");

  Edit_Triggerword = Place(new TEdit(c), 104, 280, 77, 21, "Edit_Triggerword");
  // Only the pointer is passed on, so QString reads up to a zero byte: kAllDontCare must stay
  // zero-terminated.
  Edit_Triggerword->setText(QString(kAllDontCare.data()));
  Edit_Triggerword->setMaxLength(8);
  Edit_Triggerword->SetCharCaseUpper(true);
  Edit_Triggerword->setFont(CourierNewFont(15));
  Edit_Triggerword->setToolTip("0=low, 1=high, X=don't care");
  // Eight characters of the monospace font need the style's inner margin too.
  Edit_Triggerword->setTextMargins(-2, 0, -2, 0);

  // One row of the table below. button is the address of the member that receives the new radio
  // button; x and size are the same for all four.
  struct TEdge {
    TRadioButton** button;
    int y;
    const char* name;
    const char* text;
    const char* hint;
  };
  for (const TEdge& e :
       {TEdge{&RadioButton1, 272, "RadioButton1", "+", "Ext. Trigger, rising Edge"},
        TEdge{&RadioButton2, 288, "RadioButton2", "-", "Ext. Trigger, falling Edge"},
        TEdge{&RadioButton3, 312, "RadioButton3", "+", "Ext. Clock, rising Edge"},
        TEdge{&RadioButton4, 328, "RadioButton4", "-", "Ext. Clock, falling Edge"}}) {
    *e.button = Place(new TRadioButton(e.text, c), 188, e.y, 29, 17, e.name);
    (*e.button)->setToolTip(e.hint);
    (*e.button)->setFont(CourierFont(13));
    SetColors(*e.button, kBtnFace, kWindowText);
    // The trigger pair and the clock pair go into one group, apart from the TIMING and STATE
    // group. None of the four is checked here.
    m_edgeGroup.Add(*e.button);
  }

  // Fills a list in the order of texts. Save1Click stores the selected index of both lists in the
  // capture record, so reordering a table changes what the indexes in saved files mean.
  auto makeList = [&](int y, const char* name, auto texts) {
    auto* list = Place(new QComboBox(c), 104, y, 77, 22, name);
    // The length is passed along because a string_view need not end in a zero byte.
    for (auto t : texts) list->addItem(QString::fromLatin1(t.data(), static_cast<int>(t.size())));
    list->setFont(CourierNewFont(13));
    // The new view must be set before the style sheet, which would otherwise go to the view being
    // replaced. The combo box takes ownership of it.
    list->setView(new QListView(list));
    list->view()->setStyleSheet("QListView::item { height: 16px; }");
    // Qt selects the first entry when it is added to an empty combo box, so the selection can be
    // cleared only after filling.
    list->setCurrentIndex(-1);  // no selection in the design
    return list;
  };
  // Takes the text column out of the clock table, row i becoming entry i. The array may go out of
  // scope afterwards, since addItem stores QStrings of its own.
  std::array<std::string_view, kClockTable.size()> clockTexts;
  for (std::size_t i = 0; i < kClockTable.size(); ++i) clockTexts[i] = kClockTable[i].text;
  ComboBox1 = makeList(315, "ComboBox1", clockTexts);
  ComboBox2 = makeList(348, "ComboBox2", kPreTriggerTexts);
  ComboBox2->setToolTip("Position of Triggermark");

  Panel2 = MakePanel(c, 232, 264, 189, 117, "Panel2", TBevel::None, kBtnShadow);
  Label11 = MakeLabel(Panel2, 6, 5, 55, 16, "Label11", "Cursor-1");
  Lab_C1Pos = Place(new TClickLabel(Panel2), 7, 21, 74, 16, "Lab_C1Pos");
  Lab_C1Pos->setAlignment(Qt::AlignCenter);
  Lab_C1Pos->setToolTip("Click to find Cursor-1");
  SetColors(Lab_C1Pos, kAqua, kWindowText);
  // Cursor 1's read-outs all end at x 73: 9 + 64, 49 + 24 and 53 + 20. Widening one means moving
  // its x left by the same amount. Cursor 2's begin at 117 and can grow in width alone.
  Lab_C1Bin = MakeReadout(Panel2, 9, 41, 64, "Lab_C1Bin", "00000000", kAqua, Qt::AlignRight);
  Lab_C1Dec = MakeReadout(Panel2, 49, 57, 24, "Lab_C1Dec", "000", kAqua, Qt::AlignRight);
  // The hex readouts are 4 pixels wider than designed, "DC" in the free bold
  // sans needs 19 pixels: cursor 1's grows to the left, cursor 2's to the right.
  Lab_C1Hex = MakeReadout(Panel2, 53, 73, 20, "Lab_C1Hex", "00", kAqua, Qt::AlignRight);
  Label15 = MakeLabel(Panel2, 82, 40, 24, 16, "Label15", "BIN");
  Label17 = MakeLabel(Panel2, 81, 57, 28, 16, "Label17", "DEC");
  Label16 = MakeLabel(Panel2, 81, 73, 28, 16, "Label16", "HEX");
  Label12 = MakeLabel(Panel2, 126, 5, 55, 16, "Label12", "Cursor-2");
  Lab_C2Pos = Place(new TClickLabel(Panel2), 107, 21, 74, 16, "Lab_C2Pos");
  Lab_C2Pos->setAlignment(Qt::AlignCenter);
  Lab_C2Pos->setToolTip("Click to find Cursor-2");
  SetColors(Lab_C2Pos, kLime, kWindowText);
  Lab_C2Bin = MakeReadout(Panel2, 117, 41, 64, "Lab_C2Bin", "00000000", kLime, Qt::AlignLeft);
  Lab_C2Dec = MakeReadout(Panel2, 117, 57, 24, "Lab_C2Dec", "000", kLime, Qt::AlignLeft);
  Lab_C2Hex = MakeReadout(Panel2, 117, 73, 20, "Lab_C2Hex", "00", kLime, Qt::AlignLeft);
  Label14 = MakeLabel(Panel2, 9, 93, 80, 16, "Label14", "Delta C2-C1:");
  for (auto* l : {Label11, Label15, Label17, Label16, Label12, Label14}) SetTextColor(l, Qt::white);
  Label21 = MakeLabel(Panel2, 93, 93, 88, 16, "Label21", "00000000", Qt::AlignCenter);
  SetColors(Label21, kBtnFace, kWindowText);

  // Panel1 reaches down to y 281 while Panel2 starts at 264 and was made later, so it would cover
  // the lowest 17 rows. The call must therefore come after Panel2 is made.
  Panel1->raise();  // its check box reaches down over the cursor panel

  Panel3 = MakePanel(c, 428, 280, 149, 101, "Panel3", TBevel::Lowered);
  ButtonStart = MakeButton(Panel3, 8, 8, 69, 25, "ButtonStart", "START");
  ButtonBreak = MakeButton(Panel3, 8, 36, 69, 25, "ButtonBreak", "BREAK");
  Button7 = MakeButton(Panel3, 8, 68, 133, 25, "Button7", "EXIT");
  // Nested one level deeper: the labels inside count from this panel, so 8, 4 here is 520, 296 in
  // the client area.
  Panel1Rept = MakePanel(Panel3, 84, 12, 53, 45, "Panel1Rept", TBevel::Raised);
  // 4 pixels wider than designed, for the same reason; still inside the panel.
  Label18 = Place(new TClickLabel("AUTO-", Panel1Rept), 8, 4, 44, 16, "Label18");
  Label19 = Place(new TClickLabel("REPT.", Panel1Rept), 8, 24, 44, 16, "Label19");

  Panel7 = MakePanel(c, 4, 228, 41, 29, "Panel7", TBevel::Lowered);
  Panel7->SetInnerBevel(TBevel::Raised);
  LED1 = Place(new TLED(Panel7), 14, 8, 12, 13, "LED1");

  // Covers the chart area and is made after PaintBox1, so when shown it hides the chart.
  // Info1Click uses it to edit the remarks, Dump1Click and Help1Click to show text.
  Memo1 = Place(new QPlainTextEdit(c), 48, 4, 529, 220, "Memo1");
  Memo1->setFont(CourierNewFont(15));
  SetColors(Memo1, kMemoBlue, Qt::white);
  {
    QPalette p = Memo1->palette();
    // A text edit paints its page with the Base role and its letters with Text, so these two roles
    // are set explicitly. The palette is changed in a copy and then handed back.
    p.setColor(QPalette::Base, kMemoBlue);
    p.setColor(QPalette::Text, Qt::white);
    Memo1->setPalette(p);
  }
  // The starting state suits reports: read-only with a scroll bar. Info1Click turns both off while
  // the remarks are edited.
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->hide();

  // Owned by the window; neither started nor given an interval here.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
}

// Builds the menu bar and stores its actions in the members without connecting any. Must run
// before the Connect...Handlers methods, which pass these actions to connect.
void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  // The menu owns the action it creates; the returned pointer is only for the member that refers
  // to it.
  auto item = [](QMenu* menu, const char* name, const char* text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  File1 = bar->addMenu("File");
  File1->setObjectName("File1");
  // Qt menus leave out the tooltips of their actions unless told otherwise; the hint on Info1
  // needs this.
  File1->setToolTipsVisible(true);
  Load1 = item(File1, "Load1", "Load");
  Save1 = item(File1, "Save1", "Save");
  Info1 = item(File1, "Info1", "Info");
  Info1->setToolTip("Comment (max. 255 chars)");
  // Additions to the designed menu sit in groups between its entries and
  // Exit, which stays last.
  File1->addSeparator()->setObjectName("N6");
  // QString reads a plain char literal as UTF-8, so the ellipsis comes out right only if the
  // compiler encodes such literals as UTF-8.
  Import1 = item(File1, "Import1", "Import\u2026");
  File1->addSeparator()->setObjectName("N5");
  ExportVCD1 = item(File1, "ExportVCD1", "Export VCD\u2026");
  ExportCSV1 = item(File1, "ExportCSV1", "Export CSV\u2026");
  ExportSR1 = item(File1, "ExportSR1", "Export sigrok session\u2026");
  ExportPicture1 = item(File1, "ExportPicture1", "Export Picture...");
  File1->addSeparator()->setObjectName("N1");
  Exit1 = item(File1, "Exit1", "Exit");

  Interface1 = bar->addMenu("Interface");
  Interface1->setObjectName("Interface1");
  static const char* kComNames[4] = {"COM11", "COM21", "COM31", "COM41"};
  // Index n stands for COM-(n + 1), so ComItems[0] is COM-1. The number is put in afterwards
  // because item takes a fixed text. The entries are checkable, but none is checked here.
  for (int n = 0; n < 4; ++n) {
    ComItems[n] = item(Interface1, kComNames[n], "");
    ComItems[n]->setText(QStringLiteral("COM-%1").arg(n + 1));
    ComItems[n]->setCheckable(true);
  }
  ruva::platform::ShowCheckMarksOnly(Interface1);
  // Second names for the same four actions, not copies: a check mark set through one shows through
  // the other.
  COM11 = ComItems[0];
  COM21 = ComItems[1];
  COM31 = ComItems[2];
  COM41 = ComItems[3];

  Print1 = bar->addMenu("Print");
  Print1->setObjectName("Print1");
  // Print1 is the menu itself; the command that prints is Print2, handled by Print2Click.
  Setup1 = item(Print1, "Setup1", "Setup");
  Print2 = item(Print1, "Print2", "Print");

  TestSamples = bar->addMenu("Test-Samples");
  TestSamples->setObjectName("TestSamples");
  BinaryCounter1 = item(TestSamples, "BinaryCounter1", "Binary-Counter");
  AA55Pattern1 = item(TestSamples, "AA55Pattern1", "AA-55-Pattern");
  WalkingZero1 = item(TestSamples, "WalkingZero1", "Walking-Zero");

  Analyze = bar->addMenu("Analyze");
  Analyze->setObjectName("Analyze");
  I2C1 = item(Analyze, "I2C1", "I2C-BUS-Analyzer");
  LCD1 = item(Analyze, "LCD1", "LCD  (4bit-Mode)");
  Analyze->addSeparator()->setObjectName("N2");
  Dump1 = item(Analyze, "Dump1", "Dump DataBuffer");
  Analyze->addSeparator()->setObjectName("N3");
  // Copy1Click takes the whole text of Memo1, such as the lines that Dump1Click put there.
  Copy1 = item(Analyze, "Copy1", "Copy to ClipBoard");
  // Additions to the designed menu come after its entries.
  Analyze->addSeparator()->setObjectName("N4");
  LCDScreen1 = item(Analyze, "LCDScreen1", "LCD-Screen");
  Measure1 = item(Analyze, "Measure1", "Measure");
  Measure1->setToolTip(
      "Edges, times, period, frequency and duty of every channel between the cursors");
  ProtocolDecoder1 = item(Analyze, "ProtocolDecoder1", "Protocol Decoder...");
  DecoderView1 = item(Analyze, "DecoderView1", "Decoder View");
  ChannelNames1 = item(Analyze, "ChannelNames1", "Channel Names...");
  History1 = item(Analyze, "History1", "History...");

  // An action directly on the bar, not a menu, so one click triggers Help1Click at once.
  Help1 = bar->addAction("Help");
  Help1->setObjectName("Help1");
}

}  // namespace ruva::analyzer
