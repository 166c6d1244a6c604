/*
 * Owns the generator's state and routes events to the code that acts on it: edits go to the timing
 * model, buttons to the device commands, clicks in fields to the refresh or the display. Received
 * chunks set StatusByte and ByteReceived, and Timer1 drives the tick counter; the waits inside the
 * device commands watch both. Those waits let window events run, so a handler here may be nested
 * in another, and it ends the outer wait by clearing Running or quitting the pump rather than by
 * returning.
 */
#include "pulsegen/window/Takt_u01.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/GivenOrOwn.h"
#include "platform/QtSerialPort.h"
#include "pulsegen/TimingModel.h"
#include "pulsegen/window/DeviceCommands.h"
#include "pulsegen/window/Entry.h"
#include "pulsegen/window/FormView.h"
#include "pulsegen/window/Look.h"
#include "pulsegen/window/Startup.h"

namespace ruva::pulsegen {

TCaptionPanel::TCaptionPanel(const QString& caption, QWidget* parent)
    : TPanel(parent), m_caption(caption) {}

void TCaptionPanel::SetCaption(const QString& c) {
  m_caption = c;
  // repaint() draws at once, so the new unit is visible before the caller goes on to its refresh.
  repaint();
}

void TCaptionPanel::paintEvent(QPaintEvent* e) {
  TPanel::paintEvent(e);
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(rect(), Qt::AlignCenter, m_caption);
}

// An autoSize label grows with its text but never below its design width: with a design width of
// 40, a hint of 55 gives 55 and a hint of 30 gives 40. A label without the property keeps its
// size.
void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  if (label->property("autoSize").toBool()) {
    const int designWidth = label->property("designWidth").toInt();
    label->resize(std::max(designWidth, label->sizeHint().width()), label->height());
  }
}

// The focus must go before the control is disabled. If it moved to another field, the display
// would switch to that field's quantity, and keys would no longer reach the window, where they end
// a running wait.
void SetControlEnabled(QWidget* w, bool on) {
  if (!on && w->hasFocus()) w->clearFocus();  // Qt would pass the focus on
  w->setEnabled(on);
}

TForm1::TForm1(TForm1Deps deps, QWidget* parent) : QWidget(parent) {
  m_port = ruva::platform::GivenOrOwn<ruva::platform::TQtSerialPort>(deps.port, m_ownPort);
  m_boxes = ruva::platform::GivenOrOwn<ruva::platform::TQtMessageBoxes>(deps.boxes, m_ownBoxes);

  setObjectName("Form1");
  setWindowTitle("Vibrax");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(SystemFont());
  ruva::platform::SetColors(this, kBtnFace, kWindowText);
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();

  m_link = std::make_unique<ruva::link::TInstrumentLink>(
      *m_port, ruva::link::kPulseGenSerialSettings, kDesignPort, deps.workDir);
  // The counter has no timer of its own: it switches Timer1 through the first lambda and zeroes
  // TimerTicks through the second, while Timer1Timer passes it the ticks.
  m_ticks = std::make_unique<ruva::link::TTickCounter>(
      m_pump, [this](bool on) { on ? Timer1->start() : Timer1->stop(); },
      [this] { State.TimerTicks = 0; });
  Timer1->setInterval(deps.tickIntervalMs);
  Timer1->setTimerType(Qt::PreciseTimer);  // the reset pulse and the stop wait count ticks
  m_view = MakeFormView(*this);
  m_port->SetReceiveHandler(
      [this](const std::uint8_t* data, int count) { CommPortDriver1ReceiveData(data, count); });
  m_port->SetLostHandler([this] { OnPortLost(); });
  // The LED's hint tells which device the port is and how it fares.
  m_link->SetStateChangeHandler(
      [this] { LED1->setToolTip(QString::fromStdString(m_link->PortStateText())); });
  // The handler above runs on changes only, so the first text is set here.
  LED1->setToolTip(QString::fromStdString(m_link->PortStateText()));
  ConnectHandlers();

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
  // Both handlers capture this, and a port handed in through deps can outlive the window. They are
  // emptied before the close so that nothing calls back into a form being destroyed.
  m_port->SetReceiveHandler({});
  m_port->SetLostHandler({});
  m_link->Close();
}

ruva::platform::TEnhancedEdit* TForm1::Field(EValueField f) const {
  switch (f) {
    case EValueField::TI:
      return EditTI;
    case EValueField::TP:
      return EditTP;
    case EValueField::PW:
      return EditPW;
    case EValueField::PER:
      return EditPER;
    case EValueField::FRQ:
      break;
  }
  // FRQ leaves the switch by its break, so every path returns a field.
  return EditFRQ;
}

void TForm1::ConnectHandlers() {
  using ruva::platform::TEnhancedEdit;
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(ButtonSTART, &QPushButton::clicked, this, &TForm1::ButtonSTARTClick);
  connect(ButtonBREAK, &QPushButton::clicked, this, &TForm1::ButtonBREAKClick);
  connect(ButtonEXIT, &QPushButton::clicked, this, &TForm1::ButtonEXITClick);
  // toggled also fires when code sets the box, so the field and caption follow then too.
  connect(CheckBoxBURST, &QCheckBox::toggled, this, &TForm1::CheckBoxBURSTClick);
  connect(EditTI, &TEnhancedEdit::changed, this, &TForm1::EditTIChange);
  connect(EditTP, &TEnhancedEdit::changed, this, &TForm1::EditTPChange);
  connect(EditPW, &TEnhancedEdit::changed, this, &TForm1::EditPWChange);
  connect(EditPER, &TEnhancedEdit::changed, this, &TForm1::EditPERChange);
  connect(EditFRQ, &TEnhancedEdit::changed, this, &TForm1::EditFRQChange);
  connect(EditTN, &TEnhancedEdit::changed, this, &TForm1::EditTNChange);
  connect(EditTI, &TEnhancedEdit::keyPressed, this, &TForm1::EditTIKeyPress);
  connect(EditTP, &TEnhancedEdit::keyPressed, this, &TForm1::EditTPKeyPress);
  connect(EditPW, &TEnhancedEdit::keyPressed, this, &TForm1::EditPWKeyPress);
  connect(EditPER, &TEnhancedEdit::keyPressed, this, &TForm1::EditPERKeyPress);
  connect(EditFRQ, &TEnhancedEdit::keyPressed, this, &TForm1::EditFRQKeyPress);
  connect(EditTI, &TEnhancedEdit::mouseDown, this, &TForm1::EditTIMouseDown);
  connect(EditTP, &TEnhancedEdit::mouseDown, this, &TForm1::EditTPMouseDown);
  connect(EditPW, &TEnhancedEdit::mouseDown, this, &TForm1::EditPWMouseDown);
  connect(EditPER, &TEnhancedEdit::mouseDown, this, &TForm1::EditPERMouseDown);
  connect(EditFRQ, &TEnhancedEdit::mouseDown, this, &TForm1::EditFRQMouseDown);
  connect(EditTN, &TEnhancedEdit::mouseDown, this, &TForm1::EditTNMouseDown);
  connect(PanelTIunits, &TCaptionPanel::clicked, this, &TForm1::PanelTIunitsClick);
  connect(PanelTPunits, &TCaptionPanel::clicked, this, &TForm1::PanelTPunitsClick);
  RadioButtonLockTI->SetClickHandler([this] { RadioButtonLockTIClick(); });
  RadioButtonLockTP->SetClickHandler([this] { RadioButtonLockTPClick(); });
  RadioButtonLockPW->SetClickHandler([this] { RadioButtonLockPWClick(); });
  RadioButtonLockPER->SetClickHandler([this] { RadioButtonLockPERClick(); });
}

bool TForm1::event(QEvent* e) {
  // The base class handles the activation first, since start-up may stay in FormActivate for as
  // long as a port takes to connect.
  const bool handled = QWidget::event(e);
  // Qt activates the window again after every switch and every message box:
  // start-up runs on the first activation only.
  if (e->type() == QEvent::WindowActivate && !m_startupDone) FormActivate();
  return handled;
}

void TForm1::keyPressEvent(QKeyEvent* e) {
  // Only keys that reach the window itself, with no control focused; a focused
  // control keeps its keys (no key preview).
  QWidget* focus = QApplication::focusWidget();
  // Keys without text, such as Shift or the arrows, are not taken as a key press that ends the
  // output's wait.
  if ((!focus || focus == this) && !e->text().isEmpty()) {
    const QChar key = e->key() == Qt::Key_Escape ? QChar(27) : e->text().front();
    e->accept();
    FormKeyPress(key);
    return;
  }
  QWidget::keyPressEvent(e);
}

// The close may arrive nested in a wait. The outer function then resumes after this returns and
// still touches the controls, so the form must outlive it.
void TForm1::closeEvent(QCloseEvent* e) {
  // However the window closes, every wait ends.
  m_pump.Quit();
  FormClose();
  Timer1->stop();
  e->accept();
}

void TForm1::FormActivate() {
  if (m_startupDone) return;
  // Set before the sequence runs: its waits and message box can activate the window again, which
  // would otherwise start it a second time.
  m_startupDone = true;
  RunStartup(*this);
}

void TForm1::FormClose() {
  m_link->Close();  // no stop byte: a running output goes on
  State.Running = 0;
}

// Clearing Running ends StartOutput's wait without an answer. No stop byte is sent; Escape adds
// the reset pulse.
void TForm1::FormKeyPress(QChar key) {
  State.Running = 0;
  if (key == QChar(27)) ResetGenerator(*this);
}

// The refresh settles the counts and SettingsInvalid that StartOutput relies on. StartOutput
// returns only when its wait has ended, so this handler stays on the stack while the output runs.
void TForm1::ButtonSTARTClick() {
  RefreshAll(*this);
  StartOutput(*this);
}

// The device commands enable BREAK for the length of a wait, so this runs nested in one.
// StopOutput cancels the connect or clears Running, and the outer wait then ends.
void TForm1::ButtonBREAKClick() { StopOutput(*this); }
void TForm1::ButtonEXITClick() { close(); }
void TForm1::CheckBoxBURSTClick() { ApplyBurstSwitch(*this); }

// Only the first byte of a chunk counts, and a later chunk replaces it. An empty chunk must not
// get as far as data[0].
void TForm1::CommPortDriver1ReceiveData(const std::uint8_t* data, int count) {
  if (count <= 0) return;
  State.StatusByte = data[0];
  State.ByteReceived = 1;
}

void TForm1::Timer1Timer() {
  // Counted before Tick(), so whatever the tick wakes already sees it in TimerTicks.
  ++State.TimerTicks;
  m_ticks->Tick();
}

// These keep the guard test: a refresh writes the fields with their guards at 0, and without the
// test its rounded text would be read back as input.
void TForm1::EditTIChange() { RunChangeRule(State, View(), EValueField::TI); }
void TForm1::EditTPChange() { RunChangeRule(State, View(), EValueField::TP); }
void TForm1::EditPWChange() { RunChangeRule(State, View(), EValueField::PW); }
void TForm1::EditPERChange() { RunChangeRule(State, View(), EValueField::PER); }
void TForm1::EditFRQChange() { RunChangeRule(State, View(), EValueField::FRQ); }
void TForm1::EditTNChange() { ReadBurstCount(*this); }

void TForm1::EditTIKeyPress(QChar key) {
  if (key != QChar(13)) return;
  // Enter takes the text as it stands, whatever the guard says, before the refresh rewrites the
  // field and the output starts.
  RunChangeRule(State, View(), EValueField::TI, /*testGuard=*/false);
  RefreshAll(*this);
  StartOutput(*this);
}

void TForm1::EditTPKeyPress(QChar key) {
  if (key != QChar(13)) return;
  RunChangeRule(State, View(), EValueField::TP, /*testGuard=*/false);
  RefreshAll(*this);
  StartOutput(*this);
}

void TForm1::EditPWKeyPress(QChar key) {
  if (key != QChar(13)) return;
  // No rule is run here: the edits went through the change rule as they were typed.
  RefreshAll(*this);
  StartOutput(*this);
}

void TForm1::EditPERKeyPress(QChar key) { EditPWKeyPress(key); }
void TForm1::EditFRQKeyPress(QChar key) { EditPWKeyPress(key); }

void TForm1::EditTIMouseDown() { RefreshAll(*this); }
void TForm1::EditTPMouseDown() { RefreshAll(*this); }
void TForm1::EditPWMouseDown() { RefreshAll(*this); }
void TForm1::EditPERMouseDown() { RefreshAll(*this); }
void TForm1::EditFRQMouseDown() { RefreshAll(*this); }
// The refresh does not write EditTN, so only the display has to follow.
void TForm1::EditTNMouseDown() { UpdateLedDisplay(*this); }

void TForm1::PanelTIunitsClick() { SwitchTimeUnit(*this, PanelTIunits, RadioButtonLockTI); }
void TForm1::PanelTPunitsClick() { SwitchTimeUnit(*this, PanelTPunits, RadioButtonLockTP); }

// The view tells ApplyLocks which button is checked, so the four lock handlers are alike; they
// change colours and enabling, not quantities.
void TForm1::RadioButtonLockTIClick() { ApplyLocks(View()); }
void TForm1::RadioButtonLockTPClick() { ApplyLocks(View()); }
void TForm1::RadioButtonLockPWClick() { ApplyLocks(View()); }
void TForm1::RadioButtonLockPERClick() { ApplyLocks(View()); }

void TForm1::PaintBox1Paint() { DrawSignalSketch(*this, kGray); }

void TForm1::OnPortLost() {
  // The device went away: a running output's wait ends as without an answer.
  State.Running = 0;
  m_link->MarkLost();
  // Emitted last, so a receiver finds Running cleared and the link already marked as lost.
  emit portLost();
}

}  // namespace ruva::pulsegen
