// File > Export VCD... and Export CSV...: the capture as text that waveform
// tools read, through the same code as ruva-cli export. Additions to the
// designed menu; the capture file itself is untouched.
#include <QAction>

#include "analyzer/Unit21.h"
#include "analyzer/files/Export.h"
#include "analyzer/window/FileSeams.h"

namespace ruva::analyzer {

void TForm1::ExportCapture(bool vcd) {
  const char* extension = vcd ? "vcd" : "csv";
  const QString filter = vcd ? QStringLiteral("Value Change Dump (*.vcd)")
                             : QStringLiteral("Comma-separated values (*.csv)");
  const QString path = m_files.dialogs->SaveFileName(this, filter, ExportPreset(extension));
  if (path.isEmpty()) return;
  const std::string text =
      vcd ? files::VcdText(CaptureOf(State), "RUVA21 export") : files::CsvText(CaptureOf(State));
  const QString why = m_files.writer->Write(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!why.isEmpty()) ShowFileProblem(path, why);
}

void TForm1::ExportVCD1Click() { ExportCapture(true); }
void TForm1::ExportCSV1Click() { ExportCapture(false); }

void TForm1::ConnectExportHandlers() {
  connect(ExportVCD1, &QAction::triggered, this, &TForm1::ExportVCD1Click);
  connect(ExportCSV1, &QAction::triggered, this, &TForm1::ExportCSV1Click);
}

}  // namespace ruva::analyzer
