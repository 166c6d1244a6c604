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

#include "analyzer/Colors.h"
#include "analyzer/acquisition/CaptureSettings.h"
#include "analyzer/acquisition/LinkWiring.h"
#include "analyzer/acquisition/Reception.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/acquisition/StartupExit.h"
#include "platform/QtSerialPort.h"

namespace ruva::analyzer {

using ruva::platform::TPanel;

TForm1::TForm1(TForm1Deps deps, QWidget* parent) : QMainWindow(parent) {
  m_port = deps.port;
  if (!m_port) {
    auto own = std::make_unique<ruva::platform::TQtSerialPort>();
    m_port = own.get();
    m_ownPort = std::move(own);
  }
  m_boxes = deps.boxes;
  if (!m_boxes) {
    m_ownBoxes = std::make_unique<ruva::platform::TQtMessageBoxes>();
    m_boxes = m_ownBoxes.get();
  }
  m_hostVersion = deps.hostVersion ? deps.hostVersion : PlatformHostVersion;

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
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  m_link = std::make_unique<ruva::link::TInstrumentLink>(
      *m_port, ruva::link::kAnalyzerSerialSettings, kDesignPort, deps.workDir);
  m_ticks = std::make_unique<ruva::link::TTickCounter>(
      m_pump, [this](bool on) { on ? Timer1->start() : Timer1->stop(); },
      [this] { State.TimerTicks = 0; });
  Timer1->setInterval(deps.tickIntervalMs);
  m_port->SetReceiveHandler(
      [this](const std::uint8_t* data, int count) { CommPortDriver1ReceiveData(data, count); });
  m_port->SetLostHandler([this] { OnPortLost(); });

  ConnectHandlers();
  qApp->installEventFilter(this);

  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  m_port->SetReceiveHandler({});
  m_port->SetLostHandler({});
  m_link->Close();
}

double TForm1::HostVersion() const { return m_hostVersion(); }

void TForm1::ConnectHandlers() {
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(Button7, &QPushButton::clicked, this, &TForm1::ButtonExitClick);
  connect(Exit1, &QAction::triggered, this, &TForm1::ButtonExitClick);
  connect(COM11, &QAction::triggered, this, &TForm1::COM11Click);
  connect(COM21, &QAction::triggered, this, &TForm1::COM21Click);
  connect(COM31, &QAction::triggered, this, &TForm1::COM31Click);
  connect(COM41, &QAction::triggered, this, &TForm1::COM41Click);
  connect(Panel1Rept, &TPanel::clicked, this, &TForm1::Panel1ReptClick);
  for (auto* w : {Label18, Label19})
    connect(w, &ruva::platform::TClickLabel::clicked, this, &TForm1::Panel1ReptClick);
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
    const bool first = w && (w == focus || (!focus && w == this));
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
  State.Acquiring = 0;
  Timer1->stop();
  m_link->Close();
  e->accept();
}

void TForm1::FormActivate() {
  if (m_startupDone) return;
  m_startupDone = true;
  RunStartup(*this);
}

void TForm1::ButtonExitClick() {
  if (m_exiting) return;
  m_exiting = true;
  RunExit(*this);
}

void TForm1::FormKeyDown(int& key, Qt::KeyboardModifiers) { emit keyPreviewed(key); }

void TForm1::Panel1ReptClick() { SetAutoRepeat(*this, State.AutoRepeat == 0); }

void TForm1::Timer1Timer() {
  ++State.TimerTicks;
  m_ticks->Tick();
}

void TForm1::CommPortDriver1ReceiveData(const std::uint8_t* data, int count) {
  ReceiveBytes(State, data, count);
}

void TForm1::COM11Click() { SelectPort(*this, 0); }
void TForm1::COM21Click() { SelectPort(*this, 1); }
void TForm1::COM31Click() { SelectPort(*this, 2); }
void TForm1::COM41Click() { SelectPort(*this, 3); }

void TForm1::Edit_TriggerwordChange() {
  if (Edit_Triggerword->isEnabled() && !Edit_Triggerword->WritingFromCode())
    ParseTriggerWord(*this, Edit_Triggerword->text().toStdString());
}

void TForm1::Edit_TriggerwordClick() {
  ruva::platform::SetTextColor(Edit_Triggerword, Qt::black);
  if (State.SourceMode >= 3 && State.SourceMode <= 5) ApplySourceMode(*this, 0);
}

void TForm1::ComboBox1Click(int position) {
  const auto pos = static_cast<std::uint8_t>(position);
  ApplyClockIndex(*this, pos);
  const bool extClockMode = State.SourceMode == 1 || State.SourceMode == 2;
  if (pos == kExtClockIndex && !extClockMode)
    ApplySourceMode(*this, 1);
  else if (pos != kExtClockIndex && extClockMode)
    ApplySourceMode(*this, 0);
}

void TForm1::ComboBox2Click(int position) {
  ApplyPreTriggerIndex(*this, static_cast<std::uint8_t>(position));
}

void TForm1::RadioButton1Click() {
  RadioButton2->SetChecked(false);
  ApplySourceMode(*this, 3);
}
void TForm1::RadioButton2Click() {
  RadioButton1->SetChecked(false);
  ApplySourceMode(*this, 4);
}
void TForm1::RadioButton3Click() {
  RadioButton4->SetChecked(false);
  ApplySourceMode(*this, 1);
}
void TForm1::RadioButton4Click() {
  RadioButton3->SetChecked(false);
  ApplySourceMode(*this, 2);
}
void TForm1::RadioButton5Click() { ApplySourceMode(*this, 5); }
void TForm1::RadioButton6Click() { SelectTimingDisplay(*this); }

void TForm1::OnPortLost() { emit portLost(); }

void SetAutoRepeat(TForm1& f, bool on) {
  f.State.AutoRepeat = on ? 1 : 0;
  f.Panel1Rept->SetBevel(on ? TPanel::TBevel::Lowered : TPanel::TBevel::Raised, on ? 2 : 1);
  for (auto* l : {f.Label18, f.Label19})
    ruva::platform::SetTextColor(l, on ? QColor(Qt::white) : kWindowText);
}

}  // namespace ruva::analyzer
