#pragma once
// The window's history of captures: every capture that arrives (START,
// AUTO-REPT) and every Load and Import, as a table model for the History
// window; the condition that ends AUTO-REPT; and the marks of a compare.

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyzer/history/CaptureHistory.h"
#include "analyzer/history/CaptureWatch.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/window/DecodeWait.h"

namespace ruva::analyzer {

class TForm1;

// A decode of the choice for the window, off its thread with the window's
// limit; BREAK stops it. report: the report pane's lines (between the
// cursors, with header, sample and time); otherwise the lines a condition
// reads (of the buffer given).
TResult<std::vector<std::string>> DecodeForWindow(TForm1& f, const srd::TDecoderChoice& c,
                                                  const TAnalyzerState& s, bool report,
                                                  double limitSeconds = kWindowDecodeLimitSeconds);
// The same of the capture's range (the report's header names it).
TResult<std::vector<std::string>> DecodeForWindow(TForm1& f, const srd::TDecoderChoice& c,
                                                  const TCapture& capture, TSampleRange range,
                                                  bool report,
                                                  double limitSeconds = kWindowDecodeLimitSeconds);

class THistoryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum EColumn { Number, Time, Source, Trigger, Clock, Summary, Met, ColumnCount };

  explicit THistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  const history::TCaptureHistory& Entries() const { return m_history; }
  const history::TCaptureEntry& Entry(int row) const {
    return m_history.At(static_cast<std::size_t>(row));
  }
  // The row of the entry with this number, -1 when it has gone.
  int RowOf(std::uint64_t number) const;
  // Adds the entry (numbered here), dropping the oldest beyond the capacity.
  const history::TCaptureEntry& Add(history::TCaptureEntry entry);
  void SetCapacity(std::size_t capacity);
  void SetMet(int row, const std::string& met);
  // While the oldest entries are being dropped (views' selections change).
  bool Dropping() const { return m_dropping; }

 private:
  void DropOldest(int count);

  history::TCaptureHistory m_history;
  bool m_dropping = false;
};

class THistoryKeeper : public QObject {
  Q_OBJECT
 public:
  explicit THistoryKeeper(TForm1& f);

  THistoryModel& Model() { return m_model; }

  // The condition AUTO-REPT stops at; none: AUTO-REPT runs until switched off.
  void SetCondition(std::optional<history::TCaptureWatch> watch);
  const std::optional<history::TCaptureWatch>& Condition() const { return m_watch; }
  // The lines of the decoders chosen under "Protocol Decoder..." (the
  // window's shared choice as it is at each capture) by the rule of srd/DecoderLines.h,
  // decoded off the window's thread (DecodeForWindow); none without a choice.
  history::TExtraReport DecoderReport() const;
  // A run of AUTO-REPT begins: Change compares from its second capture on.
  void RunBegins();

  // The capture just arrived in the window (or loaded, imported): into the
  // history; while AUTO-REPT is on, the condition is decided on it and, when
  // met, AUTO-REPT turns off and the entry and the LED's hint say why. A
  // condition that cannot be decided (a decoder failed, ran past the limit or
  // was stopped by BREAK) turns AUTO-REPT off too, with the message in the
  // hint, the History window and a box; the capture is kept all the same.
  void Keep(history::ECaptureSource source);

  // Shows the entry in the window as Load does, the cursors and view kept,
  // the file name untouched.
  void Show(int row);
  // Shows the entry b with the samples marked where it differs from a, and
  // the line diff of their I2C and LCD reports (and of the chosen decoders')
  // in the report pane.
  void Compare(int rowA, int rowB);
  // The marks of the last compare while the window still shows its capture.
  std::span<const int> MarksFor(const history::TSampleBuffer& shown) const;

  // Writes every entry as PATHnnnn.DAT (nnnn: its number); the first failure
  // ends it. Empty on success, else what went wrong.
  QString SaveAll(const QString& path, int* written);

 signals:
  // The entry that met the condition (AUTO-REPT is off by now).
  void conditionMet(int row);
  // The entry whose condition could not be decided (a decoder failed), and why.
  void conditionFailed(int row, const QString& why);

 private:
  TForm1& m_f;
  THistoryModel m_model;
  std::optional<history::TCaptureWatch> m_watch;
  bool m_deciding = false;  // m_watch->Next is running (and serving events)
  std::optional<history::TCaptureWatch> m_pending;
  bool m_havePending = false;
  std::vector<int> m_marks;
  history::TSampleBuffer m_marked{};
};

}  // namespace ruva::analyzer
