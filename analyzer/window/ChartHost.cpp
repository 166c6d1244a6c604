/*
 * Connects the diagram's drawing code to the window's widgets. Drawing goes into pixel buffers
 * held here, and ChartChanged then hands the chart and the overview to their paint boxes and lets
 * the LCD screen and the decoder view follow. The remaining overrides answer the drawing code's
 * questions from the form's controls and history, or write its readouts into labels.
 */
#include "analyzer/window/ChartHost.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <type_traits>

#include "analyzer/Unit21.h"
#include "analyzer/window/DecoderViewWindow.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/LcdScreen.h"

namespace ruva::analyzer {

using view::EReadout;

// The buffers take their size from the paint boxes once, so the form must have created and sized
// these before.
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

// In Qt this is also false while the window itself is not shown.
bool TChartHost::ReportPaneVisible() const { return m_form.Memo1->isVisible(); }

void TChartHost::HideReportPaneNow() { m_form.Memo1->hide(); }

bool TChartHost::ShowTriggerEvents() const { return m_form.CheckBox2->isChecked(); }

std::span<const int> TChartHost::MarkedSamples() const {
  return m_form.History().MarksFor(m_form.State.Samples);
}

void TChartHost::SetReadout(EReadout which, const std::string& text) {
  // In the order of EReadout.
  QLabel* const labels[] = {m_form.Label22,   m_form.Label23,   m_form.Lab_C1Pos, m_form.Lab_C1Bin,
                            m_form.Lab_C1Hex, m_form.Lab_C1Dec, m_form.Lab_C2Pos, m_form.Lab_C2Bin,
                            m_form.Lab_C2Hex, m_form.Lab_C2Dec, m_form.Label21};
  // Catches an added or removed readout, but not two labels swapped; the order has to be kept by
  // hand.
  static_assert(std::extent_v<decltype(labels)> == static_cast<std::size_t>(EReadout::Label21) + 1);
  labels[static_cast<std::size_t>(which)]->setText(QString::fromStdString(text));
}

void TChartHost::ChartChanged() {
  m_form.PaintBox1->ShowPixels(m_chart.Bits(), m_chart.Width(), m_chart.Height());
  m_form.PaintBox2->ShowPixels(m_overview.Bits(), m_overview.Width(), m_overview.Height());
  // Every new capture, Load and cursor move ends here.
  FollowLcdScreen(m_form);
  FollowDecoderView(m_form);
}

}  // namespace ruva::analyzer
