#pragma once
// File > Import...: the dialog that chooses which 2048 samples of a recording
// become the capture: the period, the start (typed, or stepped by whole
// buffers), the file channel of each CH, and the file's rate for one that
// says a wrong one (the file is read again at it). It opens on the import's
// defaults, and shows the file's length, rate and channels, where its
// activity is, the span the samples cover and the mapping, and a warning when
// the period may miss the shortest pulse or the rate looks wrong; OK accepts
// that warning.

#include <QDialog>
#include <array>

#include "analyzer/files/Import.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ruva::analyzer::files {

class TImportDialog : public QDialog {
  Q_OBJECT
 public:
  TImportDialog(TRecording recording, const QString& fileName, QWidget* parent = nullptr);

  const TImportSpan& Span() const { return m_span; }
  const TRecording& Recording() const { return m_recording; }

  QComboBox* PeriodBox = nullptr;
  QLineEdit* StartEdit = nullptr;
  QLineEdit* RateEdit = nullptr;  // Hz; empty: the file's own
  std::array<QComboBox*, 8> ChannelBoxes{};
  QLabel* FileLabel = nullptr;
  QLabel* ActivityLabel = nullptr;
  QLabel* SpanLabel = nullptr;
  QLabel* WarningLabel = nullptr;
  QPushButton* PreviousButton = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* OkButton = nullptr;

 private:
  void TakeControls();
  void TakeRate();
  void Defaults();
  void Step(int buffers);
  void Show();

  TRecording m_recording;
  TImportSpan m_span;
  std::string m_startProblem;  // why the typed start was not taken
};

// What the dialog chose: the span, of the recording as last read (at the
// rate typed, if any).
struct TImportChoice {
  TRecording recording;
  TImportSpan span;
};

// Asks for the span of a recording; nothing when cancelled. Tests replace it.
class IImportChooser {
 public:
  virtual ~IImportChooser() = default;
  virtual std::optional<TImportChoice> Choose(QWidget* parent, const TRecording& recording,
                                              const QString& fileName) = 0;
};

class TQtImportChooser : public IImportChooser {
 public:
  std::optional<TImportChoice> Choose(QWidget* parent, const TRecording& recording,
                                      const QString& fileName) override;
};

}  // namespace ruva::analyzer::files
