// File > Export VCD... and Export CSV...: the capture as text that waveform
// tools read, through the same code as ruva-cli export; File > Export
// Picture...: the chart or the decoder view as a picture. Additions to the
// designed menu; the capture file itself is untouched.
#include <QAction>

#include "analyzer/Unit21.h"
#include "analyzer/files/Export.h"
#include "analyzer/view/Picture.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/DecoderViewWindow.h"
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

// The main chart as a PNG of its own pixels with the channel names and the
// time ruler, or the decoder view as PNG or
// SVG (its text kept as text). Where the dialog cannot tell the choice, a
// name ending in .svg takes the decoder view's SVG and any other the chart.
void TForm1::ExportPicture1Click() {
  static const QString kChart = QStringLiteral("Chart as PNG (*.png)");
  static const QString kViewPng = QStringLiteral("Decoder view as PNG (*.png)");
  static const QString kViewSvg = QStringLiteral("Decoder view as SVG (*.svg)");
  QString chosen;
  const QString path = FileDialogs().SaveFileNameAs(
      this, kChart + ";;" + kViewPng + ";;" + kViewSvg, QStringLiteral("chart.png"), chosen);
  if (path.isEmpty()) return;
  const bool svg = chosen == kViewSvg || (chosen.isEmpty() && EndsWithSvg(path));
  if (svg || chosen == kViewPng) {
    TDecoderViewWindow& window = DecoderViewWindowOf(*this);
    window.Follow();
    const int width = window.isVisible() ? window.Canvas->width() : view::kPictureWidth;
    view::TDecoderViewStyle style = window.Style(1);
    style.marked.reset();
    WriteOrComplain(
        *this, this, path,
        svg ? TResult<std::string>(view::DecoderViewSvg(State, window.Model(), style, width))
            : view::DecoderViewPng(State, window.Model(), style, width));
    return;
  }
  WriteOrComplain(*this, this, path, ChartPicturePng(*this));  // with the names and the ruler
}

void TForm1::ConnectExportHandlers() {
  connect(ExportVCD1, &QAction::triggered, this, &TForm1::ExportVCD1Click);
  connect(ExportCSV1, &QAction::triggered, this, &TForm1::ExportCSV1Click);
}

}  // namespace ruva::analyzer
