/*
 * Builds the analyzer's main window and turns its signals, keys and serial bytes into calls on the
 * state record, the capture session and the chart. Most handlers are thin: view functions get
 * State and the chart host, capture and settings functions get the form itself. Received bytes go
 * from the port into the capture session, while Timer1 drives the tick counter that the session
 * was built on. Construction order matters, as later parts hold references to earlier ones.
 * Start-up proper waits for the first activation, and closing ends the waits before the port is
 * closed.
 */
#include "analyzer/Unit21.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/window/CaptureControl.h"
#include "analyzer/window/CaptureSettings.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/Colors.h"
#include "analyzer/window/DecodeWait.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/ImportDialog.h"
#include "analyzer/window/LinkWiring.h"
#include "analyzer/window/StartupExit.h"
#include "platform/GivenOrOwn.h"
#include "platform/QtSerialPort.h"

namespace ruva::analyzer {

using ruva::platform::TPanel;

// The text is taken as whole code points, not UTF-16 units, so a character stored as a surrogate
// pair still gives one "X" and later positions do not shift. For example "1€0" gives the three
// bytes "1X0", as the euro sign is code 8364, above 255.
std::string LatinText(const QString& text) {
  std::string out;
  const QList<uint> codes = text.toUcs4();
  out.reserve(static_cast<std::size_t>(codes.size()));
  // One byte per character: beyond Latin-1 a character reads as "X" (don't care).
  for (uint c : codes) out.push_back(c <= 0xFF ? static_cast<char>(c) : 'X');
  return out;
}

TForm1::TForm1(TForm1Deps deps, QWidget* parent) : QMainWindow(parent) {
  // m_port points either at the port passed in or at one made here and held by m_ownPort. A port
  // passed in stays the caller's and may outlive the window, which is why the destructor takes the
  // handlers off it.
  m_port = ruva::platform::GivenOrOwn<ruva::platform::TQtSerialPort>(deps.port, m_ownPort);
  m_boxes = ruva::platform::GivenOrOwn<ruva::platform::TQtMessageBoxes>(deps.boxes, m_ownBoxes);
  m_hostVersion = deps.hostVersion ? deps.hostVersion : PlatformHostVersion;
  // The file dialogs, writer, printer and import chooser are stored just as given, so they may
  // still be null at this point, unlike the port and the boxes.
  m_files.dialogs = deps.fileDialogs;
  m_files.writer = deps.fileWriter;
  m_files.printer = deps.printer;
  m_importChooser = deps.importChooser;
  m_files.workDir = deps.workDir;

  setObjectName("Form1");
  setWindowTitle("RuVA");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(SystemFont());
  ruva::platform::SetColors(this, kBtnFace, kWindowText);

  auto* client = new QWidget(this);
  client->setObjectName("Client");
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);
  BuildControls(client);
  BuildMenu();
  // The window cannot be resized: its layout holds it at the client's fixed 581 x 386 plus the
  // menu.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  m_history = new THistoryKeeper(*this);  // before anything draws: the chart asks it for marks
  m_chartHost = std::make_unique<TChartHost>(*this);

  m_link = std::make_unique<ruva::link::TInstrumentLink>(
      *m_port, ruva::link::kAnalyzerSerialSettings, kDesignPort, deps.workDir);
  m_decoderChoices = new TDecoderChoiceStore(DecoderChoicePath(), this);  // RUVA.DEC read once
  m_channelNaming = new TChannelNaming(*m_decoderChoices, this);
  connect(m_channelNaming, &TChannelNaming::Changed, this, &TForm1::ShowChannelNames);
  // Changed tells only of changes after the connect above, so the names already present are shown
  // by this direct call.
  ShowChannelNames();
  // The counter does not know the timer: it switches Timer1 through the first function and zeroes
  // State.TimerTicks through the second. Timer1 must exist by the time either is called.
  m_ticks = std::make_unique<ruva::link::TTickCounter>(
      m_pump, [this](bool on) { on ? Timer1->start() : Timer1->stop(); },
      [this] { State.TimerTicks = 0; });
  Timer1->setInterval(deps.tickIntervalMs);
  Timer1->setTimerType(Qt::PreciseTimer);  // the reset pulse and BREAK count their ticks
  // The session keeps working on State, the port and the tick counter, so all three must exist
  // before it and outlive it. Members are destroyed in reverse order of declaration, so m_session
  // has to stay declared after m_ticks and m_ownPort.
  m_session =
      std::make_unique<TCaptureSession>(State, *m_port, *m_ticks,
                                        TCaptureHooks{.onPass = [this] { CaptureWaitPass(*this); },
                                                      .onBreakSent = [this] { BreakSent(*this); },
                                                      .reset = [this] { ResetInstrument(*this); }});
  // Starting a running single-shot timer begins its interval anew, so the timeout comes only after
  // replyStallMs without a further chunk, however long the whole reply takes.
  m_replyStall.setSingleShot(true);
  m_replyStall.setInterval(deps.replyStallMs);
  connect(&m_replyStall, &QTimer::timeout, this, &TForm1::OnReplyStalled);
  // The port gets its handlers only now because both use m_session, and losing the port also uses
  // m_link.
  m_port->SetReceiveHandler(
      [this](const std::uint8_t* data, int count) { CommPortDriver1ReceiveData(data, count); });
  m_port->SetLostHandler([this] { OnPortLost(); });
  m_link->SetStateChangeHandler([this] { UpdateLedHint(); });
  UpdateLedHint();

  ConnectHandlers();
  // The filter sits on the application, not on the window, because key presses are delivered to
  // the focused child and would otherwise reach the window only if that child ignored them.
  qApp->installEventFilter(this);

  // The size has to be settled before the move, since half of rect() is subtracted from the
  // screen's centre. Without a primary screen the placing is left to the window system.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The filter and the port's handlers go first, so neither an event nor the closing of the port can
// call into a window that is being taken apart. The members are all still alive while Close runs.
TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  m_port->SetReceiveHandler({});
  m_port->SetLostHandler({});
  m_link->Close();
}

double TForm1::HostVersion() const { return m_hostVersion(); }

void TForm1::RedrawView(int first, int last) { view::RedrawView(State, *m_chartHost, first, last); }

void TForm1::ConnectHandlers() {
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(Button7, &QPushButton::clicked, this, &TForm1::ButtonExitClick);
  connect(Exit1, &QAction::triggered, this, &TForm1::ButtonExitClick);
  connect(COM11, &QAction::triggered, this, &TForm1::COM11Click);
  connect(COM21, &QAction::triggered, this, &TForm1::COM21Click);
  connect(COM31, &QAction::triggered, this, &TForm1::COM31Click);
  connect(COM41, &QAction::triggered, this, &TForm1::COM41Click);
  connect(ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
  connect(ButtonBreak, &QPushButton::clicked, this, &TForm1::ButtonBreakClick);
  connect(BinaryCounter1, &QAction::triggered, this, &TForm1::BinaryCounter1Click);
  connect(AA55Pattern1, &QAction::triggered, this, &TForm1::AA55Pattern1Click);
  connect(WalkingZero1, &QAction::triggered, this, &TForm1::WalkingZero1Click);
  connect(LCDScreen1, &QAction::triggered, this, &TForm1::LCDScreen1Click);
  ConnectPictureHandlers();
  connect(ZoomIn, &QPushButton::clicked, this, &TForm1::ZoomInClick);
  connect(ZoomOut, &QPushButton::clicked, this, &TForm1::ZoomOutClick);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Lab_C1Pos, &ruva::platform::TClickLabel::clicked, this, &TForm1::Lab_C1PosClick);
  connect(Lab_C2Pos, &ruva::platform::TClickLabel::clicked, this, &TForm1::Lab_C2PosClick);
  connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
  connect(cbScreenLock, &QCheckBox::clicked, this, &TForm1::cbScreenLockClick);
  connect(PaintBox1, &ruva::platform::TPaintBox::mousePressed, this,
          [this](Qt::MouseButton b, int x, int y) { PaintBox1MouseDown(b, x, y); });
  connect(PaintBox1, &ruva::platform::TPaintBox::wheeled, this, &TForm1::PaintBox1Wheel);
  connect(PaintBox2, &ruva::platform::TPaintBox::mousePressed, this,
          [this](Qt::MouseButton b, int x, int y) { PaintBox2MouseDown(b, x, y); });
  connect(PaintBox2, &ruva::platform::TPaintBox::mouseMoved, this,
          [this](Qt::MouseButtons, int x, int y) { PaintBox2MouseMove(x, y); });
  connect(PaintBox2, &ruva::platform::TPaintBox::mouseReleased, this,
          [this](Qt::MouseButton, int, int) { PaintBox2MouseUp(); });
  connect(Panel1Rept, &TPanel::clicked, this, &TForm1::Panel1ReptClick);
  for (auto* w : {Label18, Label19})
    connect(w, &ruva::platform::TClickLabel::clicked, this, &TForm1::Panel1ReptClick);
  // textChanged also fires when code writes the field, so its handler has to tell the two apart.
  // The clicked and activated signals of the check boxes and combo boxes come from the user only,
  // so setting those controls from code does not run their handlers.
  connect(Edit_Triggerword, &QLineEdit::textChanged, this, &TForm1::Edit_TriggerwordChange);
  connect(Edit_Triggerword, &ruva::platform::TEdit::clicked, this, &TForm1::Edit_TriggerwordClick);
  connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Click);
  connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Click);
  RadioButton1->SetClickHandler([this] { RadioButton1Click(); });
  RadioButton2->SetClickHandler([this] { RadioButton2Click(); });
  RadioButton3->SetClickHandler([this] { RadioButton3Click(); });
  RadioButton4->SetClickHandler([this] { RadioButton4Click(); });
  RadioButton5->SetClickHandler([this] { RadioButton5Click(); });
  RadioButton6->SetClickHandler([this] { RadioButton6Click(); });
  ConnectFileHandlers();
  ConnectExportHandlers();  // after the file handlers: it uses their dialogs and writer
  ConnectImportHandlers();
  ConnectReportHandlers();
  ConnectHistoryHandlers();
}

bool TForm1::event(QEvent* e) {
  const bool handled = QMainWindow::event(e);
  // Qt activates the window again after every switch and every message box:
  // start-up runs on the first activation only.
  if (e->type() == QEvent::WindowActivate && !m_startupDone) FormActivate();
  return handled;
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  // Key preview: the window sees a key before the focused control does.
  if (e->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // A key that the focused control ignores is offered to its parents in turn and passes this
    // filter each time. Only the first delivery counts, or one Page Down could move the view
    // several times. With no focused control the window itself is the first receiver.
    const bool first = w && (w == focus || (!focus && w == this));
    // Keys typed in a dialog or another top-level window are left alone, as their window() is not
    // this one.
    if (first && w->window() == this) {
      auto* k = static_cast<QKeyEvent*>(e);
      int key = k->key();
      FormKeyDown(key, k->modifiers());
      if (key == 0) return true;  // the handler took the key
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TForm1::closeEvent(QCloseEvent* e) {
  // However the window closes, every wait ends and the port is closed; only
  // EXIT has stored the port number before.
  m_pump.Quit();
  // With Acquiring at 0 a reply-stall timeout that is still pending does nothing.
  State.Acquiring = 0;
  Timer1->stop();
  m_link->Close();
  e->accept();
}

void TForm1::FormActivate() {
  if (m_startupDone) return;
  // The flag is set before RunStartup, not after: a message box shown during start-up activates
  // the window again on closing, and that would start a second run inside the first.
  m_startupDone = true;
  RunStartup(*this);
  // The name is emptied before the file is opened, so it cannot be opened twice.
  if (!m_givenFile.isEmpty()) OpenGivenFile(std::exchange(m_givenFile, QString()));
}

void TForm1::ButtonExitClick() {
  // A second EXIT, from the button or the menu, is ignored while the first is still at work.
  if (m_exiting) return;
  m_exiting = true;
  RunExit(*this);
}

// Zero in key is the answer to eventFilter that the key is used up; it is set only when the view's
// handler has zeroed vk. Every key is announced by keyPreviewed first, including those the view
// has no use for.
void TForm1::FormKeyDown(int& key, Qt::KeyboardModifiers mods) {
  emit keyPreviewed(key);
  int vk = 0;
  switch (key) {
    case Qt::Key_PageUp:
      vk = view::kVkPrior;
      break;
    case Qt::Key_PageDown:
      vk = view::kVkNext;
      break;
    case Qt::Key_Home:
      vk = view::kVkHome;
      break;
    case Qt::Key_End:
      vk = view::kVkEnd;
      break;
    default:
      return;  // every other key goes on to the focused control
  }
  const view::TShiftState shift{.shift = mods.testFlag(Qt::ShiftModifier),
                                .ctrl = mods.testFlag(Qt::ControlModifier),
                                .alt = mods.testFlag(Qt::AltModifier)};
  view::FormKeyDown(State, *m_chartHost, vk, shift);
  if (vk == 0) key = 0;
}

// The import's traces, the file name and the caption are cleared before arming, so the new samples
// do not appear under the name of an earlier file.
void TForm1::ButtonStartClick() {
  ForgetImport();
  State.CaptureFileName = "";
  setWindowTitle(kAnalyzerCaption);
  ArmCapture(*this);
}

void TForm1::ButtonBreakClick() {
  // During a decode the instrument is idle: BREAK stops the decode (and AUTO-REPT).
  if (CancelWindowDecodes()) return SetAutoRepeat(*this, false);
  BreakCapture(*this);
}
void TForm1::BinaryCounter1Click() { CaptureTestPattern(*this, ruva::link::kModeBinaryCounter); }
void TForm1::AA55Pattern1Click() { CaptureTestPattern(*this, ruva::link::kModeAA55Pattern); }
void TForm1::WalkingZero1Click() { CaptureTestPattern(*this, ruva::link::kModeWalkingZero); }

void TForm1::ZoomInClick() { view::ZoomInClick(State, *m_chartHost); }
void TForm1::ZoomOutClick() { view::ZoomOutClick(State, *m_chartHost); }
void TForm1::Button1Click() { view::Button1Click(State, *m_chartHost); }
void TForm1::Button2Click() { view::Button2Click(State, *m_chartHost); }
void TForm1::Button3Click() { view::Button3Click(State, *m_chartHost); }
void TForm1::Button4Click() { view::Button4Click(State, *m_chartHost); }
void TForm1::Button5Click() { view::Button5Click(State, *m_chartHost); }
void TForm1::Lab_C1PosClick() { view::Lab_C1PosClick(State, *m_chartHost); }
void TForm1::Lab_C2PosClick() { view::Lab_C2PosClick(State, *m_chartHost); }
void TForm1::CheckBox2Click() { view::CheckBox2Click(State, *m_chartHost); }
// Only the flag is stored; the chart is not redrawn here.
void TForm1::cbScreenLockClick() { State.ScreenLock = cbScreenLock->isChecked() ? 1 : 0; }

namespace {
// Any button other than left or right, such as a side button, counts as the middle one.
view::EMouseButton ViewButton(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return view::EMouseButton::Left;
  if (b == Qt::RightButton) return view::EMouseButton::Right;
  return view::EMouseButton::Middle;
}
}  // namespace

void TForm1::PaintBox1MouseDown(Qt::MouseButton button, int x, int y) {
  view::PaintBox1MouseDown(State, *m_chartHost, ViewButton(button), x, y);
}
void TForm1::PaintBox2MouseDown(Qt::MouseButton button, int x, int y) {
  view::PaintBox2MouseDown(State, *m_chartHost, ViewButton(button), x, y);
}
void TForm1::PaintBox2MouseMove(int x, int y) {
  view::PaintBox2MouseMove(State, *m_chartHost, x, y);
}
void TForm1::PaintBox2MouseUp() { view::PaintBox2MouseUp(State); }

void TForm1::PaintBox1Wheel(QPoint angleDelta, Qt::KeyboardModifiers mods, int x) {
  constexpr int kNotch = 120;  // fine-grained wheels and touchpads send parts of one
  const bool scroll = mods.testFlag(Qt::ShiftModifier) || angleDelta.x() != 0;
  // Shift+wheel may arrive as a sideways turn; either way away from the user
  // (or to the left) scrolls left.
  int& rest = scroll ? m_wheelRest.rx() : m_wheelRest.ry();
  // When both axes turn, the sideways part wins and the vertical part is dropped.
  rest += scroll ? (angleDelta.x() != 0 ? angleDelta.x() : angleDelta.y()) : angleDelta.y();
  // Three touchpad events of 50 add up to 150: one step is made and 30 stays for later. A single
  // turn of -250 makes two steps backward and leaves -10.
  while (rest >= kNotch || rest <= -kNotch) {
    const bool forward = rest > 0;
    rest += forward ? -kNotch : kNotch;
    if (scroll)
      view::ChartWheelScroll(State, *m_chartHost, !forward);
    else
      view::ChartWheelZoom(State, *m_chartHost, x, forward);
  }
}

void TForm1::Panel1ReptClick() { SetAutoRepeat(*this, State.AutoRepeat == 0); }

void TForm1::Timer1Timer() {
  // The count is raised before Tick, so whatever Tick sets going already sees the new value.
  ++State.TimerTicks;
  m_ticks->Tick();
}

void TForm1::CommPortDriver1ReceiveData(const std::uint8_t* data, int count) {
  m_session->Receive(data, count);
  // A reply that stops after its "D" keeps the wait going (only a port choice
  // ends it); the LED's hint says so once the samples have stopped coming.
  if (State.Acquiring == 1 && m_session->ShortReply())
    m_replyStall.start();
  else
    m_replyStall.stop();
}

void TForm1::OnReplyStalled() {
  // The condition is tested again because the wait may have ended since the timer was started.
  if (State.Acquiring == 1 && m_session->ShortReply())
    SetCaptureNote(m_session->ReplyNote() + "; choose the port in the Interface menu to reset it");
}

void TForm1::SetCaptureNote(const std::string& note) {
  m_captureNote = note;
  UpdateLedHint();
}

void TForm1::UpdateLedHint() {
  // The hint is rebuilt whole each time, from the port's state and the note kept in m_captureNote,
  // so a change of either does not lose the other. It needs m_link, so it cannot be called before
  // the link is made.
  std::string hint = m_link->PortStateText();
  if (!m_captureNote.empty()) hint += "\n" + m_captureNote;
  LED1->setToolTip(QString::fromStdString(hint));
}

// SelectPort takes a position counted from 0, so the four items pass 0 to 3.
void TForm1::COM11Click() { SelectPort(*this, 0); }
void TForm1::COM21Click() { SelectPort(*this, 1); }
void TForm1::COM31Click() { SelectPort(*this, 2); }
void TForm1::COM41Click() { SelectPort(*this, 3); }

void TForm1::Edit_TriggerwordChange() {
  // Only typing by the user in an enabled field is parsed; text written by code would otherwise
  // come back as if it were input.
  if (Edit_Triggerword->isEnabled() && !Edit_Triggerword->WritingFromCode())
    ParseTriggerWord(*this, LatinText(Edit_Triggerword->text()));
}

void TForm1::Edit_TriggerwordClick() {
  ruva::platform::SetTextColor(Edit_Triggerword, Qt::black);
  const TSourceMode mode = ModeOf(State);
  // The mode is applied only if the click really changes it, so clicking again in the field does
  // not set everything up anew.
  if (const TSourceMode next = ModeAfterTriggerFieldClick(mode); next != mode)
    ApplySourceMode(*this, next);
}

void TForm1::ComboBox1Click(int position) {
  const auto pos = static_cast<std::uint8_t>(position);
  // The clock is applied first and the mode read afterwards, so the decision rests on the state
  // that the new clock left behind.
  ApplyClockIndex(*this, pos);
  const TSourceMode mode = ModeOf(State);
  if (const TSourceMode next = ModeAfterClockChoice(mode, pos); next != mode)
    ApplySourceMode(*this, next);
}

void TForm1::ComboBox2Click(int position) {
  ApplyPreTriggerIndex(*this, static_cast<std::uint8_t>(position));
}

// Buttons 1 and 2 are the two edges of the external trigger, 3 and 4 those of the external clock.
// Each handler unchecks only its partner before it applies its mode.
void TForm1::RadioButton1Click() {
  RadioButton2->SetChecked(false);
  ApplySourceMode(*this, TSourceMode::ExtTriggerRising);
}
void TForm1::RadioButton2Click() {
  RadioButton1->SetChecked(false);
  ApplySourceMode(*this, TSourceMode::ExtTriggerFalling);
}
void TForm1::RadioButton3Click() {
  RadioButton4->SetChecked(false);
  ApplySourceMode(*this, TSourceMode::ExtClockRising);
}
void TForm1::RadioButton4Click() {
  RadioButton3->SetChecked(false);
  ApplySourceMode(*this, TSourceMode::ExtClockFalling);
}
void TForm1::RadioButton5Click() { ApplySourceMode(*this, TSourceMode::State); }
void TForm1::RadioButton6Click() { SelectTimingDisplay(*this); }

void TForm1::OnPortLost() {
  // The capture wait ends; what had arrived is kept, and drawn after a "D".
  m_session->Lost();
  m_replyStall.stop();
  m_link->MarkLost();
  emit portLost();
}

// Sets the flag and the look together so that they cannot disagree: on is a lowered bevel of width
// 2 with white labels, off a raised one of width 1 with normal text. It starts or stops no capture
// itself.
void SetAutoRepeat(TForm1& f, bool on) {
  f.State.AutoRepeat = on ? 1 : 0;
  f.Panel1Rept->SetBevel(on ? TPanel::TBevel::Lowered : TPanel::TBevel::Raised, on ? 2 : 1);
  for (auto* l : {f.Label18, f.Label19})
    ruva::platform::SetTextColor(l, on ? QColor(Qt::white) : kWindowText);
}

}  // namespace ruva::analyzer
