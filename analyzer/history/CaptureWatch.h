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
#include "analyzer/acquisition/Capture.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/history/CaptureHistory.h"
#include "analyzer/history/StopCondition.h"
#include "common/Result.h"

namespace ruva::analyzer::history {

// The bus analyzers of the Analyze menu.
enum class EReportKind : std::uint8_t { I2c, Lcd };

// Further report lines, e.g. of the protocol decoders (srd/DecoderLines.h
// says their form); called with the capture and the range to read (the
// watch gives the whole buffer). A failure (a decoder that failed) is no
// line: it ends the watch's decision with its message.
using TExtraReport =
    std::function<TResult<std::vector<std::string>>(const TCapture&, TSampleRange)>;

// The lines of the reports named, in that order, then the extra ones, all of
// the whole buffer; the extra report's failure.
TResult<std::vector<std::string>> WholeReport(const TCapture& c,
                                              const std::vector<EReportKind>& kinds,
                                              const TExtraReport& extra = {});
// The lines of the native reports named, of the whole buffer (they cannot fail).
std::vector<std::string> NativeReport(const TCapture& c, const std::vector<EReportKind>& kinds);

// The first line of a report that tells of the bus, not its header or end
// ("* ..." lines and empty ones); empty when there is none.
std::string FirstDecodedLine(const std::vector<std::string>& report);

class TCaptureWatch {
 public:
  // kinds: the reports a ReportMatch or Change reads; a ReportMatch without
  // any (and without extra) reads the I2C report.
  TCaptureWatch(TStopRule rule, std::vector<EReportKind> kinds, TExtraReport extra = {});

  // Decides on the capture, then keeps it as the capture before: why it
  // meets the condition, or nothing. A report that could not be made (a
  // decoder failed) is an error, never "not met"; the capture before stays.
  TResult<std::optional<std::string>> Next(const TCapture& c);
  // The next capture is the first again (Change does not stop at it).
  void Restart() { m_havePrev = false; }
  const TStopRule& Rule() const { return m_rule; }
  // The extra report's lines of the capture last decided on (none when the
  // condition does not read them): the entry's summary takes them.
  const std::vector<std::string>& LastExtra() const { return m_lastExtra; }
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
  std::vector<std::string> m_lastExtra;
};

// The entry for a capture held in s: its samples and settings as the record
// of a file holds them (mode 7..9 of a test pattern as 0), its summary from
// what tells it apart: the frames of the whole buffer's I2C report, else the
// first line of the decoders' (decoderLines, when given).
TCaptureEntry EntryOfState(const TAnalyzerState& s, ECaptureSource source, std::int64_t arrivalMs,
                           const std::string& triggerText, std::uint8_t clockIndex,
                           std::uint8_t preTriggerIndex,
                           const std::vector<std::string>& decoderLines = {});

// The entry as the record of a capture file, with the cursors and view
// given (by default the whole buffer).
files::TCaptureRecord RecordOfEntry(const TCaptureEntry& e, int cursor1 = 0,
                                    int cursor2 = kSampleCount - 1, int viewFirst = 0,
                                    int viewLast = kSampleCount - 1);
// The state that shows an entry as loading its record would: settings
// derived from the stored positions and text, cursors 0 and 2047.
TAnalyzerState StateOfEntry(const TCaptureEntry& e);

// The remark of an entry's file in Save all: the remark it was kept with,
// then its number, source and the condition it ran until and met
// ("History #7, AUTO-REPT until a glitch on CH2: met glitch on CH2 ..."), cut
// to what a capture file holds. Code page 1252, CR LF between lines.
std::string SavedRemark(const TCaptureEntry& e);

// The name of entry `number` in Save all: its number in at least four digits
// before the extension ("RUN.DAT" -> "RUN0007.DAT").
std::string NumberedFileName(const std::string& path, std::uint64_t number);

}  // namespace ruva::analyzer::history
