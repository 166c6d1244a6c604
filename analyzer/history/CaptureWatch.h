#pragma once
// A stop condition applied to captures as they arrive, one after the other:
// what AUTO-REPT in the window and ruva-cli capture --until both decide with.
// It makes the reports the condition reads (over the whole buffer, whatever
// the cursors) and keeps the capture before for Change. Qt-free.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/history/CaptureHistory.h"
#include "analyzer/history/StopCondition.h"

namespace ruva::analyzer::history {

// The bus analyzers of the Analyze menu.
enum class EReportKind : std::uint8_t { I2c, Lcd };

// Further report lines, e.g. of the protocol decoders; called with the capture.
using TExtraReport = std::function<std::vector<std::string>(const TAnalyzerState&)>;

// The lines of the reports named, in that order, then the extra ones, all of
// the whole buffer (cursors 0 and 2047).
std::vector<std::string> WholeReport(const TAnalyzerState& s, const std::vector<EReportKind>& kinds,
                                     const TExtraReport& extra = {});

// The first line of a report that tells of the bus, not its header or end
// ("* ..." lines and empty ones); empty when there is none.
std::string FirstDecodedLine(const std::vector<std::string>& report);

class TCaptureWatch {
 public:
  // kinds: the reports a ReportMatch or Change reads; a ReportMatch without
  // any (and without extra) reads the I2C report.
  TCaptureWatch(TStopRule rule, std::vector<EReportKind> kinds, TExtraReport extra = {});

  // Decides on the capture in s, then keeps it as the capture before.
  std::optional<std::string> Next(const TAnalyzerState& s);
  // The next capture is the first again (Change does not stop at it).
  void Restart() { m_havePrev = false; }
  const TStopRule& Rule() const { return m_rule; }
  // The condition in a few words: "report line matching NACK (I2C)".
  std::string Describe() const;

 private:
  bool ReadsReport() const;

  TStopRule m_rule;
  std::vector<EReportKind> m_kinds;
  TExtraReport m_extra;
  bool m_havePrev = false;
  TSampleBuffer m_prevSamples{};
  std::vector<std::string> m_prevReport;
};

// The entry for a capture held in s: its samples and settings as the record
// of a file holds them (mode 7..9 of a test pattern as 0), its summary from
// the whole buffer's I2C report.
TCaptureEntry EntryOfState(const TAnalyzerState& s, ECaptureSource source, std::int64_t arrivalMs,
                           const std::string& triggerText, std::uint8_t clockIndex, std::uint8_t preTriggerIndex);

// The entry as the record of a capture file, with the cursors and view
// given (by default the whole buffer).
files::TCaptureRecord RecordOfEntry(const TCaptureEntry& e, int cursor1 = 0, int cursor2 = kSampleCount - 1,
                                    int viewFirst = 0, int viewLast = kSampleCount - 1);
// The state that shows an entry as loading its record would: settings
// derived from the stored positions and text, cursors 0 and 2047.
TAnalyzerState StateOfEntry(const TCaptureEntry& e);

// The name of entry `number` in Save all: its number in at least four digits
// before the extension ("RUN.DAT" -> "RUN0007.DAT").
std::string NumberedFileName(const std::string& path, std::uint64_t number);

}  // namespace ruva::analyzer::history
