#pragma once
// TForm1: the pulse generator's main window. It owns its controls, the state
// record and the link, and forwards each handler to the operation it belongs
// to (device commands, entry and display, start-up).

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "link/InstrumentLink.h"
#include "link/TickCounter.h"
#include "platform/Controls.h"
#include "platform/EnhancedEdit.h"
#include "platform/EventPump.h"
#include "platform/Led.h"
#include "platform/LedDisplay.h"
#include "platform/MessageBoxes.h"
#include "platform/PaintBox.h"
#include "pulsegen/PulseGenState.h"
#include "pulsegen/PulseView.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ruva::pulsegen {

inline constexpr const char* kPulseGenCaption = "Vibrax v0.01/ra";
inline constexpr int kClientWidth = 351;
inline constexpr int kClientHeight = 284;
inline constexpr std::uint8_t kDesignPort = 0;  // COM1

// What the window needs from outside; the program passes the real ones,
// tests their fakes. Null members get the real Qt implementation.
struct TForm1Deps {
  ruva::link::ISerialPort* port = nullptr;
  ruva::platform::IMessageBoxes* boxes = nullptr;
  std::string workDir;       // where RUVA.CFG and RUVA.PORTS live ("" = current)
  int tickIntervalMs = 100;  // Timer1
};

// A lowered panel with a centred caption that reports clicks (the unit switches).
class TCaptionPanel : public ruva::platform::TPanel {
  Q_OBJECT
 public:
  TCaptionPanel(const QString& caption, QWidget* parent);
  QString Caption() const { return m_caption; }
  void SetCaption(const QString& c);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString m_caption;
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(TForm1Deps deps = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  TPulseGenState State;
  ruva::link::TInstrumentLink& Link() { return *m_link; }
  ruva::link::TTickCounter& Ticks() { return *m_ticks; }
  ruva::platform::TQtEventPump& Pump() { return m_pump; }
  ruva::platform::IMessageBoxes& Boxes() { return *m_boxes; }
  IPulseView& View() { return *m_view; }

  // Controls, by their design names.
  ruva::platform::TPanel* Panel1 = nullptr;
  ruva::platform::TLEDDisplay* LEDDisplay1 = nullptr;
  QLabel* LabelDisplayMode = nullptr;
  QLabel* LabelDisplayUnits = nullptr;
  QLabel* LabelBURST = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
  ruva::platform::TPanel* Panel2 = nullptr;
  QLabel* LabelTI = nullptr;
  QLabel* LabelTP = nullptr;
  QLabel* LabelPW = nullptr;
  QLabel* LabelPER = nullptr;
  QLabel* LabelFRQ = nullptr;
  QLabel* LabelPWunits = nullptr;
  QLabel* LabelPERunits = nullptr;
  QLabel* LabelFRQunits = nullptr;
  TCaptionPanel* PanelTIunits = nullptr;
  TCaptionPanel* PanelTPunits = nullptr;
  ruva::platform::TEnhancedEdit* EditTI = nullptr;
  ruva::platform::TEnhancedEdit* EditTP = nullptr;
  ruva::platform::TEnhancedEdit* EditPW = nullptr;
  ruva::platform::TEnhancedEdit* EditPER = nullptr;
  ruva::platform::TEnhancedEdit* EditFRQ = nullptr;
  ruva::platform::TRadioButton* RadioButtonLockTI = nullptr;
  ruva::platform::TRadioButton* RadioButtonLockTP = nullptr;
  ruva::platform::TRadioButton* RadioButtonLockPW = nullptr;
  ruva::platform::TRadioButton* RadioButtonLockPER = nullptr;
  ruva::platform::TPanel* Panel4 = nullptr;
  QCheckBox* CheckBoxBURST = nullptr;
  ruva::platform::TEnhancedEdit* EditTN = nullptr;
  ruva::platform::TPanel* Panel3 = nullptr;
  QPushButton* ButtonSTART = nullptr;
  QPushButton* ButtonBREAK = nullptr;
  QPushButton* ButtonEXIT = nullptr;
  ruva::platform::TPaintBox* PaintBox1 = nullptr;
  ruva::platform::TLED* LED1 = nullptr;
  QTimer* Timer1 = nullptr;

  ruva::platform::TEnhancedEdit* Field(EValueField f) const;

  // Handlers.
  void FormActivate();
  void FormClose();
  void FormKeyPress(QChar key);
  void ButtonSTARTClick();
  void ButtonBREAKClick();
  void ButtonEXITClick();
  void CheckBoxBURSTClick();
  void CommPortDriver1ReceiveData(const std::uint8_t* data, int count);
  void Timer1Timer();
  void EditTIChange();
  void EditTPChange();
  void EditPWChange();
  void EditPERChange();
  void EditFRQChange();
  void EditTNChange();
  void EditTIKeyPress(QChar key);
  void EditTPKeyPress(QChar key);
  void EditPWKeyPress(QChar key);
  void EditPERKeyPress(QChar key);
  void EditFRQKeyPress(QChar key);
  void EditTIMouseDown();
  void EditTPMouseDown();
  void EditPWMouseDown();
  void EditPERMouseDown();
  void EditFRQMouseDown();
  void EditTNMouseDown();
  void PanelTIunitsClick();
  void PanelTPunitsClick();
  void RadioButtonLockTIClick();
  void RadioButtonLockTPClick();
  void RadioButtonLockPWClick();
  void RadioButtonLockPERClick();
  void PaintBox1Paint();

 signals:
  // The serial device went away while open; the port is closed by now.
  void portLost();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void OnPortLost();

  std::unique_ptr<ruva::link::ISerialPort> m_ownPort;
  std::unique_ptr<ruva::platform::IMessageBoxes> m_ownBoxes;
  ruva::link::ISerialPort* m_port = nullptr;
  ruva::platform::IMessageBoxes* m_boxes = nullptr;
  ruva::platform::TQtEventPump m_pump;
  std::unique_ptr<ruva::link::TInstrumentLink> m_link;
  std::unique_ptr<ruva::link::TTickCounter> m_ticks;
  std::unique_ptr<IPulseView> m_view;
  ruva::platform::TRadioGroup m_lockGroup;
  bool m_startupDone = false;
};

// Sets a label's caption; labels that size themselves keep their left edge.
void SetCaption(QLabel* label, const QString& text);

// Enables or disables a control. A control that is disabled while it has the
// focus leaves the window without a focused control, so that keys then reach
// the window itself.
void SetControlEnabled(QWidget* w, bool on);

}  // namespace ruva::pulsegen
