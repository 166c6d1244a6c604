#pragma once
// The window side of the diagram: the pixel buffers of the chart, the overview
// strip and the ornament, which the paint boxes show as they are (a repaint
// never redraws and so never hides the report pane), the report pane and the
// readout labels.

#include "analyzer/view/Diagram.h"
#include "analyzer/view/RasterCanvas.h"

namespace ruva::analyzer {

class TForm1;

class TChartHost : public view::IViewHost {
 public:
  explicit TChartHost(TForm1& form);

  view::ICanvas& Chart() override { return m_chart; }
  view::ICanvas& Overview() override { return m_overview; }
  bool ReportPaneVisible() const override;
  void HideReportPaneNow() override;
  bool ShowTriggerEvents() const override;
  std::span<const int> MarkedSamples() const override;
  void SetReadout(view::EReadout which, const std::string& text) override;
  void ChartChanged() override;

  const view::TRasterCanvas& ChartPixels() const { return m_chart; }

 private:
  TForm1& m_form;
  view::TRasterCanvas m_chart;
  view::TRasterCanvas m_overview;
  view::TRasterCanvas m_ornament;
};

}  // namespace ruva::analyzer
