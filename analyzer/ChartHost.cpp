/*
 * Links the chart drawing code to the form's widgets. It owns three pixel canvases, and
 * ChartChanged is the step that hands the chart and overview pixels to their paint boxes after
 * drawing. The other methods pass readout texts to labels and read the form's switches, so drawing
 * code needs no widget names.
 */
#include "analyzer/ChartHost.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include "analyzer/Unit21.h"

namespace ruva::analyzer {

using view::EReadout;

// The canvas sizes are read once, here, so the form's paint boxes must already exist and have
// their size.
TChartHost::TChartHost(TForm1& form)
    : m_form(form),
      m_chart(form.PaintBox1->width(), form.PaintBox1->height()),
      m_overview(form.PaintBox2->width(), form.PaintBox2->height()),
      m_ornament(form.PaintBox3->width(), form.PaintBox3->height()) {
  // The ornament lies on the window's face colour and never changes.
  m_ornament.SetBrush({192, 192, 192});
  m_ornament.FillRect(0, 0, m_ornament.Width(), m_ornament.Height());
  view::PaintBox3Paint(m_ornament);
  form.PaintBox3->ShowPixels(m_ornament.Bits(), m_ornament.Width(), m_ornament.Height());
  ChartChanged();
}

// This is also false while the form itself is hidden, because isVisible needs the parents to be
// visible too.
bool TChartHost::ReportPaneVisible() const { return m_form.Memo1->isVisible(); }

void TChartHost::HideReportPaneNow() { m_form.Memo1->hide(); }

bool TChartHost::ShowTriggerEvents() const { return m_form.CheckBox2->isChecked(); }

void TChartHost::SetReadout(EReadout which, const std::string& text) {
  // Stays null for a value outside the cases below, and the text is then dropped.
  QLabel* label = nullptr;
  switch (which) {
    case EReadout::Label22:
      label = m_form.Label22;
      break;
    case EReadout::Label23:
      label = m_form.Label23;
      break;
    case EReadout::Lab_C1Pos:
      label = m_form.Lab_C1Pos;
      break;
    case EReadout::Lab_C1Bin:
      label = m_form.Lab_C1Bin;
      break;
    case EReadout::Lab_C1Hex:
      label = m_form.Lab_C1Hex;
      break;
    case EReadout::Lab_C1Dec:
      label = m_form.Lab_C1Dec;
      break;
    case EReadout::Lab_C2Pos:
      label = m_form.Lab_C2Pos;
      break;
    case EReadout::Lab_C2Bin:
      label = m_form.Lab_C2Bin;
      break;
    case EReadout::Lab_C2Hex:
      label = m_form.Lab_C2Hex;
      break;
    case EReadout::Lab_C2Dec:
      label = m_form.Lab_C2Dec;
      break;
    case EReadout::Label21:
      label = m_form.Label21;
      break;
  }
  if (label) label->setText(QString::fromStdString(text));
}

void TChartHost::ChartChanged() {
  m_form.PaintBox1->ShowPixels(m_chart.Bits(), m_chart.Width(), m_chart.Height());
  m_form.PaintBox2->ShowPixels(m_overview.Bits(), m_overview.Width(), m_overview.Height());
}

}  // namespace ruva::analyzer
