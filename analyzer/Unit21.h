#pragma once
// TForm1: the analyzer's main window. It owns its controls, the state record
// and the link, and forwards each handler to the operation it belongs to.

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/acquisition/CaptureSession.h"
#include "link/InstrumentLink.h"
#include "link/TickCounter.h"
#include "platform/Controls.h"
#include "platform/EventPump.h"
#include "platform/Led.h"
#include "platform/MessageBoxes.h"
#include "platform/PaintBox.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace ruva::analyzer {

class TChannelNaming;
class TChartHost;
class TDecoderChoiceStore;
class THistoryKeeper;
class THistoryWindow;
namespace files {
struct TCaptureRecord;
class IImportChooser;
class IFileDialogs;
class IFileWriter;
class IChartPrinter;
}  // namespace files

inline constexpr const char* kAnalyzerCaption = "RuVA v0.21/ra";
inline constexpr int kClientWidth = 581;  // 589 x 432 with frame, caption and menu
inline constexpr int kClientHeight = 386;

// What the window needs from outside; the program passes the real ones,
// tests their fakes. Null members get the real Qt implementation.
struct TForm1Deps {
  ruva::link::ISerialPort* port = nullptr;
  ruva::platform::IMessageBoxes* boxes = nullptr;
  std::function<double()> hostVersion;             // major + minor / 100
  std::string workDir;                             // where RUVA.CFG and RUVA.PORTS live
  int tickIntervalMs = 100;                        // Timer1
  int replyStallMs = kReplyStallMs;                // silence after "D" that the LED's hint reports
  files::IFileDialogs* fileDialogs = nullptr;      // Load, Save
  files::IFileWriter* fileWriter = nullptr;        // Save
  files::IChartPrinter* printer = nullptr;         // Setup, Print
  files::IImportChooser* importChooser = nullptr;  // Import
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(TForm1Deps deps = {}, QWidget* parent = nullptr);

  // The report that ran last, native I2C or LCD or the chosen protocol
  // decoder: its channel names go into a sigrok session.
  enum class EBusNames : std::uint8_t { None, I2c, Lcd, Decoder };
  void SetLastBus(EBusNames bus) { m_lastBus = bus; }
  ~TForm1() override;

  TAnalyzerState State;
  ruva::link::TInstrumentLink& Link() { return *m_link; }
  ruva::link::TTickCounter& Ticks() { return *m_ticks; }
  ruva::platform::TQtEventPump& Pump() { return m_pump; }
  ruva::platform::IMessageBoxes& Boxes() { return *m_boxes; }
  TCaptureSession& Session() { return *m_session; }
  // A line under the port's state in the LED's hint, telling what became of
  // the last reply; empty removes it.
  void SetCaptureNote(const std::string& note);
  double HostVersion() const;
  TChartHost& ChartHost() { return *m_chartHost; }
  // Draws the whole picture for first..last (callers pass ViewFirst, ViewLast).
  void RedrawView(int first, int last);
  bool StartupDone() const { return m_startupDone; }
  // The captures kept (Analyze > History...), and its window once opened.
  THistoryKeeper& History() { return *m_history; }
  THistoryWindow* HistoryWindow() const { return m_historyWindow; }
  // A capture shown as Load shows a file's, the file name untouched.
  void ShowCaptureRecord(const files::TCaptureRecord& r) { ApplyRecord(r); }

  // Controls, by their design names.
  QFrame* Bevel2 = nullptr;
  QFrame* Shape1 = nullptr;
  ruva::platform::TPaintBox* PaintBox1 = nullptr;
  QLabel* Label22 = nullptr;
  QLabel* Label23 = nullptr;
  ruva::platform::TPaintBox* PaintBox2 = nullptr;
  ruva::platform::TPaintBox* PaintBox3 = nullptr;
  ruva::platform::TPanel* Panel5 = nullptr;
  QLabel* ChannelLabels[8] = {};  // Label1 (CH 7) .. Label8 (CH 0)
  QLabel*& Label1 = ChannelLabels[0];
  QLabel*& Label8 = ChannelLabels[7];
  ruva::platform::TPanel* Panel4 = nullptr;
  ruva::platform::TRadioButton* RadioButton6 = nullptr;  // TIMING
  ruva::platform::TRadioButton* RadioButton5 = nullptr;  // STATE
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  ruva::platform::TPanel* Panel1 = nullptr;
  QPushButton* Button3 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* ZoomIn = nullptr;
  QPushButton* ZoomOut = nullptr;
  QCheckBox* cbScreenLock = nullptr;
  ruva::platform::TPanel* Panel6 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label13 = nullptr;
  ruva::platform::TEdit* Edit_Triggerword = nullptr;
  ruva::platform::TRadioButton* RadioButton1 = nullptr;  // ext. trigger +
  ruva::platform::TRadioButton* RadioButton2 = nullptr;  // ext. trigger -
  ruva::platform::TRadioButton* RadioButton3 = nullptr;  // ext. clock +
  ruva::platform::TRadioButton* RadioButton4 = nullptr;  // ext. clock -
  QComboBox* ComboBox1 = nullptr;                        // sample clock
  QComboBox* ComboBox2 = nullptr;                        // pre-trigger
  ruva::platform::TPanel* Panel2 = nullptr;
  QLabel* Label11 = nullptr;
  ruva::platform::TClickLabel* Lab_C1Pos = nullptr;
  QLabel* Lab_C1Bin = nullptr;
  QLabel* Lab_C1Dec = nullptr;
  QLabel* Lab_C1Hex = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label17 = nullptr;
  QLabel* Label16 = nullptr;
  QLabel* Label12 = nullptr;
  ruva::platform::TClickLabel* Lab_C2Pos = nullptr;
  QLabel* Lab_C2Bin = nullptr;
  QLabel* Lab_C2Dec = nullptr;
  QLabel* Lab_C2Hex = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label21 = nullptr;
  ruva::platform::TPanel* Panel3 = nullptr;
  QPushButton* ButtonStart = nullptr;
  QPushButton* ButtonBreak = nullptr;
  QPushButton* Button7 = nullptr;  // EXIT
  ruva::platform::TPanel* Panel1Rept = nullptr;
  ruva::platform::TClickLabel* Label18 = nullptr;
  ruva::platform::TClickLabel* Label19 = nullptr;
  ruva::platform::TPanel* Panel7 = nullptr;
  ruva::platform::TLED* LED1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QTimer* Timer1 = nullptr;

  // Menu items, by their design names.
  QMenu* File1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Info1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* ExportVCD1 = nullptr;  // added: the capture for waveform tools
  QAction* ExportCSV1 = nullptr;
  QAction* ExportSR1 = nullptr;  // added: the capture as a sigrok session
  QAction* Import1 = nullptr;    // added: a recording of another tool as the capture
  QMenu* Interface1 = nullptr;
  QAction* COM11 = nullptr;
  QAction* COM21 = nullptr;
  QAction* COM31 = nullptr;
  QAction* COM41 = nullptr;
  QMenu* Print1 = nullptr;
  QAction* Setup1 = nullptr;
  QAction* Print2 = nullptr;
  QMenu* TestSamples = nullptr;
  QAction* BinaryCounter1 = nullptr;
  QAction* AA55Pattern1 = nullptr;
  QAction* WalkingZero1 = nullptr;
  QMenu* Analyze = nullptr;
  QAction* I2C1 = nullptr;
  QAction* LCD1 = nullptr;
  QAction* Dump1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* LCDScreen1 = nullptr;        // added: the screen an LCD bus write leaves
  QAction* Measure1 = nullptr;          // added: measurements between the cursors
  QAction* ProtocolDecoder1 = nullptr;  // added: the decoders of libsigrokdecode
  QAction* DecoderView1 = nullptr;      // added: the decoded data under the traces
  QAction* ExportPicture1 = nullptr;    // added: the chart (or the decoder view) as a picture
  QAction* ChannelNames1 = nullptr;     // added: the channels' names
  QAction* History1 = nullptr;          // added: the captures kept (Unit21History.cpp)
  QAction* Help1 = nullptr;
  QAction* ComItems[4] = {};

  // Handlers.
  void FormActivate();
  void ButtonExitClick();
  void FormKeyDown(int& key, Qt::KeyboardModifiers mods);
  void Panel1ReptClick();
  void Timer1Timer();
  void ButtonStartClick();
  void ButtonBreakClick();
  void BinaryCounter1Click();
  void AA55Pattern1Click();
  void WalkingZero1Click();
  void ZoomInClick();
  void ZoomOutClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Lab_C1PosClick();
  void Lab_C2PosClick();
  void CheckBox2Click();
  void cbScreenLockClick();
  void PaintBox1MouseDown(Qt::MouseButton button, int x, int y);
  void PaintBox2MouseDown(Qt::MouseButton button, int x, int y);
  void PaintBox2MouseMove(int x, int y);
  void PaintBox2MouseUp();
  // The wheel over the chart: zoom, or with Shift (or sideways) scroll.
  void PaintBox1Wheel(QPoint angleDelta, Qt::KeyboardModifiers mods, int x);
  void CommPortDriver1ReceiveData(const std::uint8_t* data, int count);
  void COM11Click();
  void COM21Click();
  void COM31Click();
  void COM41Click();
  void Edit_TriggerwordChange();
  void Edit_TriggerwordClick();
  void ComboBox1Click(int position);
  void ComboBox2Click(int position);
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void RadioButton6Click();
  // File, print, dump, clipboard and help (Unit21Files.cpp).
  void Load1Click();
  void Save1Click();
  void Info1Click();
  void Memo1Change();
  void Setup1Click();
  void Print2Click();
  void Dump1Click();
  void Copy1Click();
  void Help1Click();
  // Added: File > Export VCD... / Export CSV... (Unit21Export.cpp).
  void ExportVCD1Click();
  void ExportCSV1Click();
  // Added: File > Import... / Export sigrok session... (Unit21Import.cpp).
  void Import1Click();
  void ExportSR1Click();
  // The recording's names of the channels the last import took, by CH ("" for
  // a CH not taken); all empty once a capture started since.
  const std::array<std::string, 8>& ImportedChannelNames() const { return m_import.channelNames; }
  // START: the import's remark and names do not carry into a live capture.
  void ForgetImport();
  // The bus analyzers (Unit21Reports.cpp).
  void I2C1Click();
  void LCD1Click();
  void Measure1Click();
  void LCDScreen1Click();  // window/LcdScreen.cpp
  // Added: Analyze > Decoder View (window/DecoderViewWindow.cpp), File > Export Picture...
  // (Unit21Export.cpp).
  void DecoderView1Click();
  void ExportPicture1Click();
  // What the added windows share with the form.
  files::IFileDialogs& FileDialogs() { return *m_files.dialogs; }
  files::IFileWriter& FileWriter() { return *m_files.writer; }
  const std::string& WorkDir() const { return m_files.workDir; }
  // RUVA.DEC, the decoders chosen under "Protocol Decoder...", beside RUVA.CFG.
  std::string DecoderChoicePath() const;
  // The decoders chosen, shared by every window (read from RUVA.DEC at start).
  TDecoderChoiceStore& DecoderChoices() { return *m_decoderChoices; }
  // The channels' names beside the state record (ChannelNaming.h): the labels
  // left of the chart, the chart picture and the sigrok session show them.
  TChannelNaming& ChannelNaming() { return *m_channelNaming; }
  // The trigger field as a capture file and the history keep it (CP1252, cut).
  std::string TriggerFieldText() const;
  void History1Click();  // Unit21History.cpp
  // The file named on the command line (Unit21Open.cpp): a recording (.sr,
  // .vcd, .csv) is imported with the import's defaults, anything else loaded
  // as Load does, each with its own boxes on failure. Before start-up it
  // waits until start-up is done.
  void OpenAfterStartup(const QString& path);

 signals:
  // Every key the window sees before the focused control (key preview).
  void keyPreviewed(int key);
  // The serial device went away while open; the port is closed by now.
  void portLost();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildControls(QWidget* client);
  void BuildMenu();
  void ConnectHandlers();
  void ConnectFileHandlers();
  void ConnectExportHandlers();
  void ExportCapture(bool vcd);
  void ConnectImportHandlers();
  // Load's part after the file was read: settings, controls, contents, drawing.
  void ApplyRecord(const files::TCaptureRecord& r);
  // The state keeps at most 255 bytes of the capture file's name; the window
  // keeps the whole path beside it for the next Save and the export's name,
  // and shows it in the caption.
  void SetCaptureFileName(const QString& path);
  QString WholeCaptureFileName() const;
  // The capture file's name with an export's extension, or capture.EXT.
  QString ExportPreset(const char* extension) const;
  // An error box naming the file and what went wrong with it.
  void ShowFileProblem(const QString& path, const QString& why,
                       const QString& caption = QStringLiteral("I/O Error"));
  void ConnectReportHandlers();
  void ConnectPictureHandlers();
  void ConnectHistoryHandlers();
  void OnPortLost();
  void UpdateLedHint();
  void OnReplyStalled();

  std::unique_ptr<ruva::link::ISerialPort> m_ownPort;
  std::unique_ptr<ruva::platform::IMessageBoxes> m_ownBoxes;
  ruva::link::ISerialPort* m_port = nullptr;
  ruva::platform::IMessageBoxes* m_boxes = nullptr;
  std::function<double()> m_hostVersion;
  ruva::platform::TQtEventPump m_pump;
  std::unique_ptr<ruva::link::TInstrumentLink> m_link;
  std::unique_ptr<ruva::link::TTickCounter> m_ticks;
  std::unique_ptr<TCaptureSession> m_session;
  QTimer m_replyStall;  // restarted by every chunk of a reply after its "D"
  std::string m_captureNote;
  std::unique_ptr<TChartHost> m_chartHost;
  QPoint m_wheelRest;                          // what the wheel turned short of a whole notch
  ruva::platform::TRadioGroup m_edgeGroup;     // RadioButton1..4
  ruva::platform::TRadioGroup m_displayGroup;  // RadioButton5, 6
  struct {
    files::IFileDialogs* dialogs = nullptr;
    files::IFileWriter* writer = nullptr;
    files::IChartPrinter* printer = nullptr;
    std::string workDir;     // where RuVA.TXT is looked for
    QString openName;        // OpenDialog1 keeps the name chosen last
    QString captureName;     // the whole path behind State.CaptureFileName
    QString acceptedRemark;  // the pane's text as last taken into Remarks
  } m_files;
  files::IImportChooser* m_importChooser = nullptr;
  std::unique_ptr<files::IImportChooser> m_ownImportChooser;
  // The last import, until a capture starts: its remark, and the recording's
  // names of the channels taken ("" for a CH not taken).
  struct {
    std::string remark;
    std::array<std::string, 8> channelNames;
  } m_import;
  EBusNames m_lastBus = EBusNames::None;
  THistoryKeeper* m_history = nullptr;              // a child of the window
  TDecoderChoiceStore* m_decoderChoices = nullptr;  // a child of the window
  TChannelNaming* m_channelNaming = nullptr;        // a child of the window
  void ShowChannelNames();
  THistoryWindow* m_historyWindow = nullptr;  // made on the first History...
  bool m_startupDone = false;
  bool m_exiting = false;
  QString m_givenFile;  // named on the command line, opened after start-up
  void OpenGivenFile(const QString& path);
};

// The field's text one byte per character (Latin-1); any other character is "X".
std::string LatinText(const QString& text);

// SetAutoRepeat: the flag and the look of the auto-repeat panel.
void SetAutoRepeat(TForm1& f, bool on);

}  // namespace ruva::analyzer
