// The window's file, print, dump, clipboard and help commands.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "analyzer/Unit21.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Cp1252.h"
#include "analyzer/files/Dump.h"
#include "analyzer/files/PrintChart.h"
#include "analyzer/window/CaptureSettings.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/ReportPane.h"

namespace ruva::analyzer {

namespace {

const QString kCaptureFilter = QStringLiteral("RuVA-DataFiles|*.DAT");
const QString kHelpFileName = QStringLiteral("RuVA.TXT");
const QString kPrintTitle = QStringLiteral("==RuVA==");

// A FIFO or a device that exists under the name: opening a FIFO blocks until
// a writer comes, and a device may never end. Folders are left to the open,
// which names them.
bool IsSpecialFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile() && !info.isDir();
}

// At most limit bytes of text, cut before a character rather than inside one.
std::string Utf8Prefix(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// More help text than this is not shown: the pane lays out one very long
// line for a minute.
constexpr qint64 kMaxHelpBytes = 64 * 1024;

}  // namespace

void TForm1::ConnectFileHandlers() {
  if (!m_files.dialogs) m_files.dialogs = new files::TQtFileDialogs(this);
  if (!m_files.writer) m_files.writer = new files::TAtomicFileWriter(this);
  if (!m_files.printer) m_files.printer = new files::TQtChartPrinter(this);
  connect(Load1, &QAction::triggered, this, &TForm1::Load1Click);
  connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
  connect(Info1, &QAction::triggered, this, &TForm1::Info1Click);
  connect(Setup1, &QAction::triggered, this, &TForm1::Setup1Click);
  connect(Print2, &QAction::triggered, this, &TForm1::Print2Click);
  connect(Dump1, &QAction::triggered, this, &TForm1::Dump1Click);
  connect(Copy1, &QAction::triggered, this, &TForm1::Copy1Click);
  connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm1::Memo1Change);
}

void TForm1::SetCaptureFileName(const QString& path) {
  State.CaptureFileName =
      Utf8Prefix(path.toStdString(), decltype(State.CaptureFileName)::kCapacity);
  m_files.captureName = path;
  setWindowTitle(QString(kAnalyzerCaption) + "  " + path);
}

QString TForm1::WholeCaptureFileName() const {
  // Whatever set the state's name since (START clears it) takes precedence.
  const std::string whole = m_files.captureName.toStdString();
  if (Utf8Prefix(whole, decltype(State.CaptureFileName)::kCapacity) == State.CaptureFileName.Str())
    return m_files.captureName;
  return QString::fromStdString(State.CaptureFileName.Str());
}

QString TForm1::ExportPreset(const char* extension) const {
  const QString capture = WholeCaptureFileName();
  if (capture.isEmpty()) return QStringLiteral("capture.%1").arg(extension);
  const QFileInfo info(capture);
  return info.dir().filePath(info.completeBaseName() + "." + extension);
}

void TForm1::ShowFileProblem(const QString& path, const QString& why, const QString& caption) {
  Boxes().Show(this, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), why), caption,
               ruva::platform::TBoxIcon::Error);
}

std::string TForm1::TriggerFieldText() const {
  return files::Utf8ToCp1252(Edit_Triggerword->text().toStdString())
      .substr(0, files::kTriggerTextCapacity);
}

void TForm1::Save1Click() {
  const QString preset = WholeCaptureFileName();
  const QString path = m_files.dialogs->SaveFileName(this, kCaptureFilter, preset);
  if (path.isEmpty()) return;

  files::TRecordSettings controls;
  controls.TriggerText = TriggerFieldText();
  controls.ClockIndex = ruva::platform::ItemIndex(*ComboBox1);
  controls.PreTriggerIndex = ruva::platform::ItemIndex(*ComboBox2);
  files::TCaptureRecord record = files::MakeCaptureRecord(State, controls);
  // Saved during a test pattern (modes 7..9, armed again and again with
  // AUTO-REPT): the file holds mode 0, to which the window returns after it;
  // a file holds modes 0..5 only.
  if (!IsCaptureMode(SourceModeOf(record.SourceMode)))
    record.SourceMode = ModeByte(TSourceMode::InternalClock);
  const auto bytes = files::EncodeCaptureRecord(record);
  // A failed save keeps the name, the caption and the old file as they were.
  const QString why = m_files.writer->Write(path, bytes);
  if (!why.isEmpty()) {
    ShowFileProblem(path, why);
    return;
  }
  SetCaptureFileName(path);
}

void TForm1::Load1Click() {
  const QString path = m_files.dialogs->OpenFileName(this, kCaptureFilter, m_files.openName);
  if (path.isEmpty()) return;
  m_files.openName = path;

  if (IsSpecialFile(path)) {
    ShowFileProblem(path, QStringLiteral("Not a regular file"));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowFileProblem(path, file.errorString());
    return;
  }
  const QByteArray bytes = file.read(static_cast<qint64>(files::kCaptureRecordSize));
  const bool readFailed = file.error() != QFileDevice::NoError;
  const QString readError = file.errorString();
  file.close();
  if (readFailed) {
    ShowFileProblem(path, readError);
    return;
  }
  const files::TParsedRecord parsed =
      files::ParseCaptureRecord({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())});
  if (!parsed.Record) {
    const bool tooShort = parsed.Error.Field == files::ERecordField::Length;
    const QString why = QString::fromStdString(files::DescribeRecordError(parsed.Error));
    if (tooShort)
      ShowFileProblem(path, QStringLiteral("Read beyond end of file: ") + why);
    else
      ShowFileProblem(path, QStringLiteral("Not a capture file: ") + why, QStringLiteral("Load"));
    return;
  }

  // Everything below follows the complete read.
  ApplyRecord(*parsed.Record);
  History().Keep(history::ECaptureSource::Load);
  SetCaptureFileName(path);
}

void TForm1::ApplyRecord(const files::TCaptureRecord& r) {
  // A TIMING record loaded while STATE is shown would otherwise pass through
  // the TIMING choice after its settings, which puts the pre-trigger back to
  // 12,5 % and the trigger word to all don't care. Leave STATE first, so the
  // file's own settings stand.
  if (IsTimingDisplay(SourceModeOf(r.SourceMode)) && RadioButton5->isChecked())
    RadioButton6->SetChecked(true);
  const std::string& text = r.TriggerText.Str();
  ParseTriggerWord(*this, text);
  Edit_Triggerword->SetTextQuiet(QString::fromStdString(files::Cp1252ToUtf8(text)));
  ApplyClockIndex(*this, r.ClockIndex);
  ApplyPreTriggerIndex(*this, r.PreTriggerIndex);
  ApplySourceMode(*this, r.SourceMode);
  files::ApplyRecordContents(r, State);
  RedrawView(State.ViewFirst, State.ViewLast);
}

void TForm1::Info1Click() {
  State.RemarksEditing = 0;  // filling the pane takes nothing into Remarks
  Memo1->clear();
  Memo1->show();
  Memo1->setReadOnly(false);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setPlainText(files::RemarkPaneText(State.Remarks.Str()));
  if (Memo1->document()->firstBlock().text().isEmpty()) {
    QTextCursor c(Memo1->document()->firstBlock());
    c.insertText(QStringLiteral("Remarks:"));
  }
  m_files.acceptedRemark = Memo1->toPlainText();
  State.RemarksEditing = 1;
  Memo1->setFocus();
}

void TForm1::Memo1Change() {
  if (State.RemarksEditing == 0) return;
  const QString now = Memo1->toPlainText();
  const std::string bytes = files::RemarkBytes(now);
  const std::size_t before = files::RemarkBytes(m_files.acceptedRemark).size();
  // The editor takes no character beyond 255 (line ends count as CR LF, as
  // stored); shortening an over-long text stays possible. Of what was typed
  // or pasted, the part that fits is taken, where it was put.
  if (bytes.size() > files::kRemarkCapacity && bytes.size() > before) {
    const QString old = m_files.acceptedRemark;
    // What was put in ends at the caret; the text after it is the old tail.
    const qsizetype caret = Memo1->textCursor().position();
    qsizetype tail = 0;
    while (tail < old.size() && tail < now.size() - caret &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
      ++tail;
    qsizetype head = 0;
    while (head < old.size() - tail && head < now.size() - tail && old[head] == now[head]) ++head;
    const QString added = now.mid(head, now.size() - head - tail);
    const std::size_t used = files::RemarkBytes(old.left(head) + old.right(tail)).size();
    qsizetype fit = 0;
    while (fit < added.size()) {
      const qsizetype next = fit + (added[fit].isHighSurrogate() ? 2 : 1);
      if (used + files::RemarkBytes(added.left(next)).size() > files::kRemarkCapacity) break;
      fit = next;
    }
    const QString keep = old.left(head) + added.left(fit) + old.right(tail);
    Memo1->setPlainText(keep);  // runs this handler again with the kept text
    QTextCursor c = Memo1->textCursor();
    c.setPosition(static_cast<int>(head + fit));
    Memo1->setTextCursor(c);
    return;
  }
  State.Remarks = bytes;
  m_files.acceptedRemark = now;
}

void TForm1::Setup1Click() { m_files.printer->SetupDialog(this); }

void TForm1::Print2Click() {
  const std::optional<int> copies = m_files.printer->PrintDialog(this);
  if (!copies) return;
  m_files.printer->SetTitle(kPrintTitle);
  for (int n = 1; n <= *copies; ++n) {
    view::ICanvas* page = m_files.printer->BeginDocument();
    if (!page) {
      Boxes().Show(this, QStringLiteral("The printer could not start the job."),
                   QStringLiteral("Print"), ruva::platform::TBoxIcon::Error);
      return;
    }
    files::PrintChart(State, *page, State.ViewFirst, State.ViewLast);
    m_files.printer->EndDocument();
  }
}

void TForm1::Dump1Click() {
  files::PrepareReportPane(*this);
  files::AppendPaneLines(*this, files::DumpLines(State, LatinText(Edit_Triggerword->text())));
}

void TForm1::Copy1Click() {
  Memo1->selectAll();
  QGuiApplication::clipboard()->setText(Memo1->toPlainText());
}

void TForm1::Help1Click() {
  files::PrepareReportPane(*this);
  const QString path = m_files.workDir.empty()
                           ? kHelpFileName
                           : QDir(QString::fromStdString(m_files.workDir)).filePath(kHelpFileName);
  QFile file(path);
  QByteArray bytes;
  bool ok = !IsSpecialFile(path) && file.open(QIODevice::ReadOnly);
  if (ok) {
    bytes = file.read(kMaxHelpBytes);
    ok = file.error() == QFileDevice::NoError;
  }
  if (!ok) {
    Boxes().Show(this, QStringLiteral("Can't find file RuVA.TXT"), QStringLiteral("RuVA"),
                 ruva::platform::TBoxIcon::Information);
    return;
  }
  Memo1->setPlainText(files::PaneTextOfFile(bytes));
}

}  // namespace ruva::analyzer
