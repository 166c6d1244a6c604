/*
 * Lets the user place a span of samples on a recording, with m_span as the one state that the
 * controls are read into and written back from. A user's change goes through TakeControls,
 * TakeRate or Step, which update m_span or the recording, and then Show redraws the texts, the
 * start and the buttons from it. A new rate replaces the recording itself and starts again from
 * the defaults. TQtImportChooser runs the dialog and hands back both recording and span, because
 * the span belongs to the recording as last read.
 */
#include "analyzer/window/ImportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyzer/acquisition/SettingsTables.h"

namespace ruva::analyzer::files {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TImportDialog::TImportDialog(TRecording recording, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_recording(std::move(recording)) {
  setWindowTitle(QStringLiteral("Import %1").arg(QFileInfo(fileName).fileName()));
  auto* layout = new QVBoxLayout(this);
  FileLabel = new QLabel(this);
  FileLabel->setWordWrap(true);
  layout->addWidget(FileLabel);

  auto* form = new QFormLayout;
  PeriodBox = new QComboBox(this);
  PeriodBox->setObjectName("PeriodBox");
  // Entry 0 of the clock table is left out, so a position in the box is one less than the clock
  // index: position 0 stands for clock index 1. Show and TakeControls convert with the same
  // offset.
  for (std::size_t i = 1; i < kClockTable.size(); ++i)
    PeriodBox->addItem(QString::fromLatin1(kClockTable[i].text.data(), 6).trimmed());
  form->addRow(QStringLiteral("Sample clock:"), PeriodBox);

  auto* startRow = new QHBoxLayout;
  StartEdit = new QLineEdit(this);
  StartEdit->setObjectName("StartEdit");
  PreviousButton = new QPushButton(QStringLiteral("\u25C0 Previous 2048"), this);
  NextButton = new QPushButton(QStringLiteral("Next 2048 \u25B6"), this);
  startRow->addWidget(StartEdit, 1);
  startRow->addWidget(PreviousButton);
  startRow->addWidget(NextButton);
  form->addRow(QStringLiteral("Start:"), startRow);
  RateEdit = new QLineEdit(this);
  RateEdit->setObjectName("RateEdit");
  RateEdit->setPlaceholderText(QStringLiteral("the file's own"));
  form->addRow(QStringLiteral("File's rate (Hz):"), RateEdit);
  layout->addLayout(form);

  auto* channels = new QGridLayout;
  for (int ch = 0; ch < 8; ++ch) {
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("ChannelBox%1").arg(ch));
    // "-" takes position 0 and stands for no channel, so a position is the file channel plus one:
    // -1 in m_span.channels selects "-", and file channel 2 selects position 3.
    box->addItem(QStringLiteral("-"));
    for (const TRecordedChannel& c : m_recording.channels) box->addItem(Text(c.name));
    ChannelBoxes[static_cast<std::size_t>(ch)] = box;
    // Two columns of four channels, each a label and a box: CH5 has its label at row 1, column 2,
    // and its box at row 1, column 3.
    channels->addWidget(new QLabel(QStringLiteral("CH%1").arg(ch), this), ch % 4, (ch / 4) * 2);
    channels->addWidget(box, ch % 4, (ch / 4) * 2 + 1);
  }
  layout->addLayout(channels);

  ActivityLabel = new QLabel(this);
  ActivityLabel->setWordWrap(true);
  layout->addWidget(ActivityLabel);
  SpanLabel = new QLabel(this);
  SpanLabel->setWordWrap(true);
  WarningLabel = new QLabel(this);
  WarningLabel->setWordWrap(true);
  WarningLabel->setStyleSheet(QStringLiteral("color: #a00000"));
  layout->addWidget(SpanLabel);
  layout->addWidget(WarningLabel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);

  Defaults();

  // activated is sent for a choice by the user but not for setCurrentIndex, so Show and Defaults
  // can set the boxes without coming back here.
  connect(PeriodBox, &QComboBox::activated, this, [this] { TakeControls(); });
  for (QComboBox* box : ChannelBoxes)
    connect(box, &QComboBox::activated, this, [this] { TakeControls(); });
  connect(StartEdit, &QLineEdit::editingFinished, this, [this] { TakeControls(); });
  connect(RateEdit, &QLineEdit::editingFinished, this, [this] { TakeRate(); });
  connect(PreviousButton, &QPushButton::clicked, this, [this] { Step(-1); });
  connect(NextButton, &QPushButton::clicked, this, [this] { Step(1); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    TakeControls();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Sets the channel boxes itself because Show does not write them; the period and the start it
// leaves to Show.
void TImportDialog::Defaults() {
  m_span = DefaultImportSpan(m_recording);
  for (int ch = 0; ch < 8; ++ch)
    ChannelBoxes[static_cast<std::size_t>(ch)]->setCurrentIndex(m_span.channels[ch] + 1);
  Show();
}

void TImportDialog::TakeRate() {
  // A new rate reads the file again; the defaults follow it.
  const QString text = RateEdit->text().trimmed();
  TRecordingOptions options;
  m_startProblem.clear();
  if (!text.isEmpty()) {
    bool ok = false;
    const qulonglong hz = text.toULongLong(&ok);
    if (!ok || hz == 0) {
      m_startProblem = "\"" + text.toStdString() + "\" is not a rate in Hz such as 1000000";
      Show();
      return;
    }
    options.rateHz = hz;
  }
  // editingFinished also comes when the field merely loses the focus. Without this return, leaving
  // it unchanged would read the file again and Defaults would discard the chosen start and
  // channels.
  if (options.rateHz == m_recording.options.rateHz) return;
  // Reads from the bytes when the recording carries them, otherwise from its path. The result is
  // kept apart until it is known to be good, so a failure leaves the present recording and span as
  // they were.
  auto again = m_recording.bytes ? ReadRecording(*m_recording.bytes, options)
                                 : ReadRecordingFile(m_recording.path, options);
  if (!again) {
    m_startProblem = again.Error();
    Show();
    return;
  }
  m_recording = std::move(again.Value());
  Defaults();
}

void TImportDialog::TakeControls() {
  m_span.clockIndex = static_cast<std::uint8_t>(PeriodBox->currentIndex() + 1);
  for (int ch = 0; ch < 8; ++ch)
    m_span.channels[ch] = ChannelBoxes[static_cast<std::size_t>(ch)]->currentIndex() - 1;
  // A start that is not a time, or lies past the end, keeps the last good
  // one, and the dialog says why.
  m_startProblem.clear();
  const auto start = ParseTimePs(StartEdit->text().toStdString());
  if (!start)
    m_startProblem = "\"" + StartEdit->text().toStdString() + "\" is not a time such as 1.5 ms";
  else if (m_recording.lengthPs > 0 && *start >= m_recording.lengthPs)
    m_startProblem = "the start " + FormatTimePs(*start) + " lies beyond the end of the file";
  else
    m_span.startPs = *start;
  Show();
}

// Takes the controls first, so that the step starts from a time just typed. A complaint about that
// time is then dropped, since the step sets a start of its own.
void TImportDialog::Step(int buffers) {
  TakeControls();
  m_startProblem.clear();
  m_span = StepImportSpan(m_recording, m_span, buffers);
  Show();
}

void TImportDialog::Show() {
  const TImportSummary summary = SummarizeImport(m_recording, m_span);
  FileLabel->setText(Text(summary.file));
  ActivityLabel->setText(Text(summary.activity));
  SpanLabel->setText(Text(summary.span));
  std::string warning = summary.warning;
  if (!m_startProblem.empty()) warning = m_startProblem + (warning.empty() ? "" : "; " + warning);
  WarningLabel->setText(Text(warning));
  WarningLabel->setVisible(!warning.empty());
  PeriodBox->setCurrentIndex(m_span.clockIndex - 1);
  StartEdit->setText(Text(FormatTimePs(m_span.startPs)));
  PreviousButton->setEnabled(m_span.startPs > 0);
  // Tries a step forward on the side and discards the result: when the start would not move, there
  // is nothing further to go to.
  NextButton->setEnabled(StepImportSpan(m_recording, m_span, 1).startPs != m_span.startPs);
}

// The dialog works on its own copy, so a rate typed there leaves the caller's recording alone; the
// copy comes back with the span.
std::optional<TImportChoice> TQtImportChooser::Choose(QWidget* parent, const TRecording& recording,
                                                      const QString& fileName) {
  TImportDialog dialog(recording, fileName, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TImportChoice{dialog.Recording(), dialog.Span()};
}

}  // namespace ruva::analyzer::files
