/*
 * Holds captures as rows of a table, decides after each new capture whether AUTO-REPT should stop,
 * and shows, compares and saves the kept captures. A new capture passes from the form's state
 * through the watched condition into an entry, which the model appends, dropping its oldest row
 * when full; signals then name the row that met or failed the condition. Decoding serves window
 * events while it runs, so the state is copied beforehand and a condition set meanwhile is parked.
 * A comparison leaves behind the differing sample positions, which are given out only for the
 * buffer they belong to.
 */
#include "analyzer/window/HistoryKeeper.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Cp1252.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/DecoderLines.h"
#include "analyzer/window/DecodeWait.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/ReportPane.h"

namespace ruva::analyzer {

namespace hist = ruva::analyzer::history;

// ---- the table ------------------------------------------------------------

int THistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_history.Size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
  // Rows drop off the front as captures arrive, so an index held from before may lie past the end;
  // it gets an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const hist::TCaptureEntry& e = Entry(index.row());
  // Answered before the column is looked at, so the tip shows on every cell of a row that met a
  // condition.
  if (role == Qt::ToolTipRole && !e.met.empty()) return QString::fromStdString("Met " + e.met);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case Number:
      return QString::number(e.number);
    case Time:
      return QDateTime::fromMSecsSinceEpoch(e.arrivalMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    case Source:
      return QString::fromLatin1(hist::SourceName(e.source));
    case Trigger:
      // The trigger text and the summary are held in code page 1252 and need converting; met is
      // taken as UTF-8 as it stands.
      return QString::fromStdString(files::Cp1252ToUtf8(e.TriggerText()));
    case Clock:
      // An entry's clock index may lie outside the table; the cell is then left blank instead of
      // reading past the end.
      if (e.clockIndex >= kClockTable.size()) return QString();
      return QString::fromLatin1(kClockTable[e.clockIndex].text.data(),
                                 static_cast<qsizetype>(kClockTable[e.clockIndex].text.size()))
          .trimmed();
    case Summary:
      return QString::fromStdString(files::Cp1252ToUtf8(e.summary));
    case Met:
      return QString::fromStdString(e.met);
  }
  return {};
}

QVariant THistoryModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Indexed by column number, so the order must match the column constants that data() switches
  // on.
  static const char* const kNames[ColumnCount] = {"No.",   "Time",    "Source",    "Trigger",
                                                  "Clock", "Summary", "Stopped at"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kNames[section]) : QVariant();
}

// A number stays with its capture while its row moves up as older ones drop. Gives -1 once the
// capture is no longer held.
int THistoryModel::RowOf(std::uint64_t number) const {
  const auto index = m_history.IndexOf(number);
  return index ? static_cast<int>(*index) : -1;
}

const hist::TCaptureEntry& THistoryModel::Add(hist::TCaptureEntry entry) {
  // The oldest row leaves in a removal of its own before the new row is counted: with 50 held at a
  // capacity of 50, the new row is 49.
  if (m_history.Size() >= m_history.Capacity()) DropOldest(1);
  const int row = rowCount();
  beginInsertRows({}, row, row);
  const hist::TCaptureEntry& added = m_history.Add(std::move(entry));
  endInsertRows();
  return added;
}

void THistoryModel::SetCapacity(std::size_t capacity) {
  // At least one entry is always allowed, so 0 is taken as 1. With 10 held and a new capacity of
  // 4, the rows 0 to 5 are removed before the history itself is told.
  capacity = std::max<std::size_t>(capacity, 1);
  if (capacity < m_history.Size()) DropOldest(static_cast<int>(m_history.Size() - capacity));
  m_history.SetCapacity(capacity);
}

// count must be at least 1 and no more than the entries held, as the removed range ends at count -
// 1; both callers see to that. m_dropping stays set while the removal signals go out, as directly
// connected receivers run inside these calls.
void THistoryModel::DropOldest(int count) {
  m_dropping = true;
  beginRemoveRows({}, 0, count - 1);
  for (int i = 0; i < count; ++i) m_history.DropOldest();
  endRemoveRows();
  m_dropping = false;
}

void THistoryModel::SetMet(int row, const std::string& met) {
  m_history.At(static_cast<std::size_t>(row)).met = met;
  // The whole row is reported, not just the Met column, because the tool tip of every cell depends
  // on this text.
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// ---- the keeper -----------------------------------------------------------

THistoryKeeper::THistoryKeeper(TForm1& f) : QObject(&f), m_f(f), m_model(this) {}

void THistoryKeeper::SetCondition(std::optional<hist::TCaptureWatch> watch) {
  // A condition changed while one is being decided takes over after it.
  if (m_deciding) {
    // Replacing m_watch now would destroy the object whose Next is still running. The flag is
    // needed beside m_pending because an empty watch is a valid request too: it removes the
    // condition. Of several requests, the last one wins.
    m_pending = std::move(watch);
    m_havePending = true;
    return;
  }
  m_watch = std::move(watch);
}

// The returned function refers to the form and its decoder store, so it must not outlive them. No
// active decoder gives an empty list, not a failure; a choice that could not be loaded is a
// failure.
history::TExtraReport THistoryKeeper::DecoderReport() const {
  // The choice as it is when the capture comes: an edit in the dialog counts from the next one.
  return [&f = m_f, store = &m_f.DecoderChoices()](
             const TCapture& capture, TSampleRange range) -> TResult<std::vector<std::string>> {
    if (!store->LoadProblem().empty()) return Fail(store->LoadProblem());
    const srd::TDecoderChoice& c = store->Choice();
    if (c.Active().empty()) return std::vector<std::string>{};
    return DecodeForWindow(f, c, capture, range, false);
  };
}

TResult<std::vector<std::string>> DecodeForWindow(TForm1& f, const srd::TDecoderChoice& c,
                                                  const TAnalyzerState& s, bool report,
                                                  double limitSeconds) {
  // A report covers the range between the cursors, plain lines the whole buffer.
  return DecodeForWindow(f, c, CaptureOf(s), report ? CursorRange(s) : kWholeBuffer, report,
                         limitSeconds);
}

TResult<std::vector<std::string>> DecodeForWindow(TForm1& f, const srd::TDecoderChoice& c,
                                                  const TCapture& capture, TSampleRange range,
                                                  bool report, double limitSeconds) {
  // Stacks are joined with semicolons and the decoders in one with arrows: a stack of i2c and
  // eeprom24xx beside one of uart gives "i2c > eeprom24xx; uart".
  std::string names;
  for (const srd::TStack& st : c.Active()) {
    if (!names.empty()) names += "; ";
    for (std::size_t i = 0; i < st.size(); ++i) names += (i ? " > " : "") + st[i].id;
  }
  // BREAK stops the wait; it is enabled for that while the decode runs.
  const bool breakWas = f.ButtonBreak->isEnabled();
  f.ButtonBreak->setEnabled(true);
  auto lines = DecodeWhileServingEvents(
      names,
      [c, capture, range, report](const std::atomic<bool>& cancel,
                                  double limit) -> TResult<std::vector<std::string>> {
        const srd::TDecodeLimits limits{limit, &cancel};
        if (report) {
          auto r = srd::DecoderReportLines(capture, range, c, limits);
          if (!r) return Fail(r.Error());
          return std::move(r).Value();
        }
        return srd::DecodeLineTexts(capture, range, c.Active(), c.shown, limits);
      },
      limitSeconds, [&f] { return f.Pump().Quitting(); });
  // Put back as found, not simply disabled, since BREAK may already have been enabled for a run in
  // progress.
  f.ButtonBreak->setEnabled(breakWas);
  return lines;
}

void THistoryKeeper::RunBegins() {
  if (m_watch) m_watch->Restart();
}

void THistoryKeeper::Keep(hist::ECaptureSource source) {
  // A copy: events are served while a decoder condition is decided, and a
  // Load among them must not change the capture being kept.
  const TAnalyzerState s = m_f.State;
  // The fields and the arrival time are read before the decision, which may take a while and lets
  // the user change them.
  const std::string trigger = m_f.TriggerFieldText();
  const std::uint8_t clock = ruva::platform::ItemIndex(*m_f.ComboBox1);
  const std::uint8_t preTrigger = ruva::platform::ItemIndex(*m_f.ComboBox2);
  const std::int64_t arrival = QDateTime::currentMSecsSinceEpoch();
  std::optional<std::string> met;
  std::string failure;
  std::string condition;
  std::vector<std::string> decoderLines;
  const bool captured =
      source == hist::ECaptureSource::Start || source == hist::ECaptureSource::AutoRepeat;
  // Decided before anything else is done with the capture.
  if (captured && s.AutoRepeat == 1 && m_watch) {
    m_deciding = true;
    auto verdict = m_watch->Next(CaptureOf(s));
    m_deciding = false;
    // Read before a parked condition replaces m_watch, so that the entry records the condition
    // that judged it.
    condition = m_watch->Describe();
    decoderLines = m_watch->LastExtra();
    if (verdict)
      met = std::move(verdict).Value();
    else
      failure = verdict.Error();
    if (m_havePending) {
      m_watch = std::move(m_pending);
      // Moving from an optional leaves it engaged, so it has to be emptied by hand.
      m_pending.reset();
      m_havePending = false;
    }
  }
  hist::TCaptureEntry entry =
      hist::EntryOfState(s, source, arrival, trigger, clock, preTrigger, decoderLines);
  entry.condition = condition;
  if (met) entry.met = *met;
  // Only the number is kept, not the reference or the row: both can go stale when the oldest rows
  // drop. RowOf finds the row again when a signal needs it.
  const std::uint64_t number = m_model.Add(std::move(entry)).number;
  if (!failure.empty()) {
    // Never "not met": AUTO-REPT ends and says which decoder failed and why.
    SetAutoRepeat(m_f, false);
    const std::string note = "AUTO-REPT stopped at capture " + std::to_string(number) +
                             ": the condition could not be decided: " + failure;
    m_f.SetCaptureNote(note);
    emit conditionFailed(m_model.RowOf(number), QString::fromStdString(note));
    m_f.Boxes().Show(&m_f, QString::fromStdString(note), QStringLiteral("AUTO-REPT"),
                     ruva::platform::TBoxIcon::Error);
    return;
  }
  if (!met) return;
  SetAutoRepeat(m_f, false);
  m_f.SetCaptureNote("AUTO-REPT stopped at capture " + std::to_string(number) + ": " + *met);
  emit conditionMet(m_model.RowOf(number));
}

void THistoryKeeper::Show(int row) {
  if (row < 0 || row >= m_model.rowCount()) return;
  const TAnalyzerState& s = m_f.State;
  // The present cursors and view go into the record, so stepping through the captures keeps the
  // same stretch on screen.
  m_f.ShowCaptureRecord(
      hist::RecordOfEntry(m_model.Entry(row), s.Cursor1, s.Cursor2, s.ViewFirst, s.ViewLast));
}

void THistoryKeeper::Compare(int rowA, int rowB) {
  const int rows = m_model.rowCount();
  if (rowA < 0 || rowB < 0 || rowA >= rows || rowB >= rows) return;
  const hist::TCaptureEntry& a = m_model.Entry(rowA);
  const hist::TCaptureEntry& b = m_model.Entry(rowB);
  // Set before the entry is drawn, so that its first picture shows them.
  m_marks = hist::DifferingSamples(a.samples, b.samples);
  // The samples are copied so that MarksFor can recognise the buffer later, even after the entry
  // has left the history.
  m_marked = b.samples;
  Show(rowB);

  const std::string na = "#" + std::to_string(a.number), nb = "#" + std::to_string(b.number);
  std::vector<std::string> lines{"* COMPARE " + na + " WITH " + nb};
  if (m_marks.empty())
    lines.push_back("* the samples are the same");
  else
    lines.push_back("* " + std::to_string(m_marks.size()) + " samples differ, the first at " +
                    std::to_string(m_marks.front()));
  // Copies of the entries' states. a and b must not be read once the decoders run below: these
  // serve events, and a capture kept meanwhile may drop the rows they refer to.
  const TAnalyzerState sa = hist::StateOfEntry(a), sb = hist::StateOfEntry(b);
  const TCapture ca = CaptureOf(sa), cb = CaptureOf(sb);
  // Captures that began at different points of the same traffic (free-running
  // ones above all) differ everywhere; laid on each other they may not.
  const bool freeRunning = sa.TriggerMask == 0xFF && sb.TriggerMask == 0xFF;
  const auto ta = hist::TriggerSample(a.samples, sa.TriggerValue, sa.TriggerMask);
  const auto tb = hist::TriggerSample(b.samples, sb.TriggerValue, sb.TriggerMask);
  // Without a common point there is nothing to align on, so the line is left out unless both are
  // free-running or a trigger sample was found in each. Triggers at samples 100 and 130, for
  // example, are laid on each other.
  if (freeRunning || (ta && tb)) {
    const int atA = freeRunning ? 0 : *ta,
              atB = freeRunning ? hist::BestShift(a.samples, b.samples) : *tb;
    const auto aligned = hist::AlignedDifferences(a.samples, atA, b.samples, atB);
    std::string on = freeRunning ? "* aligned where they match best" : "* aligned on the trigger";
    on += " (" + nb + " shifted by " + std::to_string(aligned.shift) + ", " +
          std::to_string(aligned.overlap) + " samples)";
    if (aligned.differing.empty())
      lines.push_back(on + ": the samples are the same");
    else
      lines.push_back(on + ": " + std::to_string(aligned.differing.size()) +
                      " samples differ, the first at " + nb + "'s " +
                      std::to_string(aligned.differing.front()));
  }
  lines.push_back("* - only in " + na + ", + only in " + nb);
  for (const auto kind : {hist::EReportKind::I2c, hist::EReportKind::Lcd}) {
    lines.push_back("");
    lines.push_back(kind == hist::EReportKind::I2c ? "* I2C REPORT" : "* LCD REPORT");
    const auto diff =
        hist::LineDiff(hist::NativeReport(ca, {kind}), hist::NativeReport(cb, {kind}));
    lines.insert(lines.end(), diff.begin(), diff.end());
  }
  const auto decoders = DecoderReport();
  // Both captures are decoded anew with the present choice, so that a difference comes from the
  // samples and not from a changed choice.
  auto da = decoders(ca, kWholeBuffer);
  // After a first failure the second decode is skipped; db then repeats da's error, and the
  // message below takes da's.
  auto db = da ? decoders(cb, kWholeBuffer) : da;
  if (!da || !db) {
    lines.push_back("");
    lines.push_back("* DECODERS: " + (da ? db.Error() : da.Error()));
  } else if (!da.Value().empty() || !db.Value().empty()) {
    lines.push_back("");
    lines.push_back("* DECODERS");
    const auto diff = hist::LineDiff(da.Value(), db.Value());
    lines.insert(lines.end(), diff.begin(), diff.end());
  }
  // The pane is touched only now that the lines are complete, after the last decode that serves
  // events.
  files::PrepareReportPane(m_f);
  files::AppendPaneLines(m_f, lines);
}

std::span<const int> THistoryKeeper::MarksFor(const hist::TSampleBuffer& shown) const {
  // Compares contents, so the marks vanish when other samples are shown and return with these,
  // with no one having to clear them. The span points into m_marks and holds until the next
  // Compare.
  if (m_marks.empty() || shown != m_marked) return {};
  return m_marks;
}

// Stops at the first file that cannot be written and returns its name and the reason; empty means
// success. Files already written stay: if the third of five fails, *written is 2.
QString THistoryKeeper::SaveAll(const QString& path, int* written) {
  *written = 0;
  const std::string base = path.toStdString();
  for (std::size_t i = 0; i < m_model.Entries().Size(); ++i) {
    const hist::TCaptureEntry& e = m_model.Entries().At(i);
    const QString name = QString::fromStdString(hist::NumberedFileName(base, e.number));
    files::TCaptureRecord record = hist::RecordOfEntry(e);
    record.Remarks = hist::SavedRemark(e);  // which entry, and what it met
    const auto bytes = files::EncodeCaptureRecord(record);
    const QString why = m_f.FileWriter().Write(name, bytes);
    if (!why.isEmpty()) return QStringLiteral("%1\n\n%2").arg(name, why);
    ++*written;
  }
  return {};
}

}  // namespace ruva::analyzer
