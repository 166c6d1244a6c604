#pragma once
// A window for the view code: the two paint boxes as raster canvases at their
// window sizes, the report pane and check box as flags, the readouts as texts.

#include <map>
#include <string>

#include "analyzer/view/Diagram.h"
#include "analyzer/view/RasterCanvas.h"

namespace ruva::analyzer::view::testing {

class TFakeViewHost : public IViewHost {
 public:
  TRasterCanvas chart{512, 197};
  TRasterCanvas overview{457, 9};
  bool paneVisible = false;
  bool showEvents = false;
  std::map<EReadout, std::string> readouts;
  int redraws = 0;  // RedrawView sets Label22 once per picture
  int changes = 0;

  ICanvas& Chart() override { return chart; }
  ICanvas& Overview() override { return overview; }
  bool ReportPaneVisible() const override { return paneVisible; }
  void HideReportPaneNow() override { paneVisible = false; }
  bool ShowTriggerEvents() const override { return showEvents; }
  void SetReadout(EReadout which, const std::string& text) override {
    readouts[which] = text;
    if (which == EReadout::Label22) ++redraws;
  }
  void ChartChanged() override { ++changes; }

  std::string Text(EReadout which) const {
    auto it = readouts.find(which);
    return it == readouts.end() ? "<unset>" : it->second;
  }
};

// The state the start-up sequence leaves, with the view given.
inline TAnalyzerState StateWithView(int first, int last) {
  TAnalyzerState s;
  s.TriggerValue = 0xFF;
  s.TriggerMask = 0xFF;
  s.SampleTime = 10;
  s.TimeUnit = "us";
  s.Cursor1 = 0;
  s.Cursor2 = 2047;
  s.PreTriggerOffset = 256;
  s.ViewFirst = static_cast<std::int16_t>(first);
  s.ViewLast = static_cast<std::int16_t>(last);
  return s;
}

}  // namespace ruva::analyzer::view::testing
