// The Analyze menu's bus analyzers: each fills the report pane with its
// report on the samples between the cursors and changes nothing else.

#include <QAction>

#include "analyzer/Unit21.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/measure/Measurements.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/ProtocolDecoderDialog.h"
#include "analyzer/window/ReportPane.h"

namespace ruva::analyzer {

void TForm1::I2C1Click() {
  // Set whatever the report finds, so I2C counts as the last bus even when no lines come back.
  m_lastBus = EBusNames::I2c;
  files::PrepareReportPane(*this);
  files::AppendPaneLines(*this, decoders::I2cReportLines(State));
}

void TForm1::LCD1Click() {
  m_lastBus = EBusNames::Lcd;
  files::PrepareReportPane(*this);
  files::AppendPaneLines(*this, decoders::LcdReportLines(State));
}

// Leaves m_lastBus alone, so a measurement keeps the bus chosen before it. The cursors go in as
// they stand, unsorted and unclamped.
void TForm1::Measure1Click() {
  files::PrepareReportPane(*this);
  files::AppendPaneLines(*this, measure::MeasureReport(State, State.Cursor1, State.Cursor2));
}

// Call once per form: Qt keeps duplicate connections, so a second call would run each handler
// twice per click.
void TForm1::ConnectReportHandlers() {
  connect(Measure1, &QAction::triggered, this, &TForm1::Measure1Click);
  // The third argument ties the lambda to the form's lifetime; Qt drops the connection with the
  // form, so the captured pointer is not used afterwards.
  connect(ProtocolDecoder1, &QAction::triggered, this, [this] { ProtocolDecoderCommand(*this); });
  connect(ChannelNames1, &QAction::triggered, this, [this] { ChannelNamesCommand(*this); });
  connect(I2C1, &QAction::triggered, this, &TForm1::I2C1Click);
  connect(LCD1, &QAction::triggered, this, &TForm1::LCD1Click);
}

}  // namespace ruva::analyzer
