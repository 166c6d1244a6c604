#pragma once
// File > Import...: the dialog that chooses which 2048 samples of a recording
// become the capture: the period, the start (typed, or stepped by whole
// buffers) and the file channel of each CH. It shows the file's length and
// channels, the span the samples cover, and a warning when the period may
// miss the shortest pulse; OK accepts that warning.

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
  TImportDialog(const TRecording& recording, const QString& fileName, QWidget* parent = nullptr);

  const TImportSpan& Span() const { return m_span; }

  QComboBox* PeriodBox = nullptr;
  QLineEdit* StartEdit = nullptr;
  std::array<QComboBox*, 8> ChannelBoxes{};
  QLabel* FileLabel = nullptr;
  QLabel* SpanLabel = nullptr;
  QLabel* WarningLabel = nullptr;
  QPushButton* PreviousButton = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* OkButton = nullptr;

 private:
  void TakeControls();
  void Step(int buffers);
  void Show();

  const TRecording& m_recording;
  TImportSpan m_span;
  std::string m_startProblem;  // why the typed start was not taken
};

// Asks for the span of a recording; nothing when cancelled. Tests replace it.
class IImportChooser {
 public:
  virtual ~IImportChooser() = default;
  virtual std::optional<TImportSpan> Choose(QWidget* parent, const TRecording& recording,
                                            const QString& fileName) = 0;
};

class TQtImportChooser : public IImportChooser {
 public:
  std::optional<TImportSpan> Choose(QWidget* parent, const TRecording& recording,
                                    const QString& fileName) override;
};

}  // namespace ruva::analyzer::files
