#include "analyzer/window/FileSeams.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPushButton>

#include "analyzer/window/PainterCanvas.h"
#include "link/AtomicFile.h"

namespace ruva::analyzer::files {

namespace {

// The platform's own dialogs where it has them; no confirmation, no default
// suffix, no existence check.
constexpr QFileDialog::Options kDialogOptions = QFileDialog::DontConfirmOverwrite;

// The old filter "Name|*.DAT" in Qt's form; on a case-sensitive file system
// the lower-case spelling is shown as well.
QString QtFilter(const QString& filter) {
  const qsizetype bar = filter.indexOf('|');
  if (bar < 0) return filter;
  const QString pattern = filter.mid(bar + 1);
  return QStringLiteral("%1 (%2 %3)").arg(filter.left(bar), pattern, pattern.toLower());
}

}  // namespace

QString TQtFileDialogs::OpenFileName(QWidget* parent, const QString& filter,
                                     const QString& preset) {
  return QFileDialog::getOpenFileName(parent, {}, preset, QtFilter(filter), nullptr,
                                      kDialogOptions);
}

QString TQtFileDialogs::SaveFileName(QWidget* parent, const QString& filter,
                                     const QString& preset) {
  return QFileDialog::getSaveFileName(parent, {}, preset, QtFilter(filter), nullptr,
                                      kDialogOptions);
}

QString TQtFileDialogs::SaveFileNameAs(QWidget* parent, const QString& filters,
                                       const QString& preset, QString& chosen) {
  chosen.clear();
  return QFileDialog::getSaveFileName(parent, {}, preset, filters, &chosen, kDialogOptions);
}

QString TAtomicFileWriter::Write(const QString& path, std::span<const std::uint8_t> bytes) {
  const auto why = ruva::link::WriteFileAtomically(
      QFile::encodeName(path).toStdString(),
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (why) return {};
  QString text =
      QString::fromLocal8Bit(why.Error().data(), static_cast<qsizetype>(why.Error().size()));
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

TQtChartPrinter::TQtChartPrinter(QObject* parent) : QObject(parent) {}

QPrinter& TQtChartPrinter::Printer() {
  if (!m_printer) {
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setResolution(300);
  }
  return *m_printer;
}

TQtChartPrinter::~TQtChartPrinter() {
  if (m_painter.isActive()) m_painter.end();
}

void TQtChartPrinter::SetupDialog(QWidget* parent) {
  // Qt has no printer set-up dialog of its own: the print dialog in that role
  // chooses the printer, and its properties the paper, for the next Print.
  // Nothing is printed from here.
  QPrintDialog dialog(&Printer(), parent);
  dialog.setObjectName("PrinterSetupDialog1");
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  for (auto* buttons : dialog.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  dialog.exec();
}

std::optional<int> TQtChartPrinter::PrintDialog(QWidget* parent) {
  QPrintDialog dialog(&Printer(), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Every copy is a job of its own: the printer is asked for one each time.
  const int copies = Printer().copyCount();
  Printer().setCopyCount(1);
  return copies;
}

void TQtChartPrinter::SetTitle(const QString& title) { Printer().setDocName(title); }

view::ICanvas* TQtChartPrinter::BeginDocument() {
  if (!m_painter.begin(&Printer())) return nullptr;
  m_canvas = std::make_unique<TPainterCanvas>(m_painter, Printer().width(), Printer().height());
  return m_canvas.get();
}

void TQtChartPrinter::EndDocument() {
  m_canvas.reset();
  if (m_painter.isActive()) m_painter.end();
}

}  // namespace ruva::analyzer::files
