/*
 * Shows the bytes that the chosen decoders emit for the capture and saves one stream of them to a
 * file. Refresh decodes, replaces m_streams and refills the combo box with one entry per stream in
 * the same order, so the box's index is also the index into m_streams. ShowStream and SaveAsClick
 * both rely on that match and take an index outside the list as nothing chosen. The constructor
 * only builds the controls; the list stays empty until Refresh is called.
 */
#include "analyzer/window/BinaryOutputWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyzer/Unit21.h"
#include "analyzer/view/HexDump.h"
#include "analyzer/window/FileSeams.h"

namespace ruva::analyzer {

TBinaryOutputWindow::TBinaryOutputWindow(TForm1& form, QWidget* parent)
    : QWidget(parent, Qt::Window), m_form(form) {
  setObjectName("BinaryOutputWindow");
  setWindowTitle(QStringLiteral("Binary Output"));
  Stream = new QComboBox(this);
  Stream->setObjectName("Stream");
  Stream->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  SaveAs = new QPushButton(QStringLiteral("Save As..."), this);
  SaveAs->setObjectName("SaveAs");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  Status->setWordWrap(true);
  Dump = new QPlainTextEdit(this);
  Dump->setObjectName("Dump");
  Dump->setReadOnly(true);
  Dump->setLineWrapMode(QPlainTextEdit::NoWrap);
  Dump->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* top = new QHBoxLayout;
  top->addWidget(Stream, 1);
  top->addWidget(SaveAs);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Status);
  layout->addWidget(Dump);
  resize(680, 420);
  // The index that the signal carries is dropped and ShowStream reads it from the box, so Refresh
  // can call the same method without a signal.
  connect(Stream, &QComboBox::currentIndexChanged, this, [this] { ShowStream(); });
  connect(SaveAs, &QPushButton::clicked, this, &TBinaryOutputWindow::SaveAsClick);
}

void TBinaryOutputWindow::Refresh(const std::vector<srd::TStack>& stacks) {
  srd::TSigrokBinary decoded = srd::SigrokBinary(CaptureOf(m_form.State), stacks);
  m_streams = std::move(decoded.streams);
  {
    // clear() and the first addItem() change the current index, and each change would format a
    // dump while the box is half filled. With the signals held back, ShowStream runs once at the
    // end, on the first entry, whatever was chosen before.
    const QSignalBlocker block(Stream);
    Stream->clear();
    for (const srd::TBinaryStream& s : m_streams)
      Stream->addItem(QStringLiteral("%1, binary class %2: %3 bytes (samples %4..%5)")
                          .arg(QString::fromStdString(s.instance))
                          .arg(s.binaryClass)
                          .arg(s.bytes.size())
                          .arg(s.firstSample)
                          .arg(s.lastSample));
  }
  QString status;
  // One reason is shown, a decoder error before the others. Streams that came along with an error
  // stay listed.
  if (!decoded.error.empty())
    status = QStringLiteral("Protocol decoder: %1").arg(QString::fromStdString(decoded.error));
  else if (stacks.empty())
    status = QStringLiteral("No protocol decoder is chosen (Analyze > Protocol Decoder...).");
  else if (m_streams.empty())
    status = QStringLiteral("The chosen decoders wrote no binary output for this capture.");
  Status->setText(status);
  Status->setVisible(!status.isEmpty());
  ShowStream();
}

void TBinaryOutputWindow::ShowStream() {
  const int i = Stream->currentIndex();
  // An empty box has index -1, which empties the dump and disables saving.
  const bool any = i >= 0 && i < static_cast<int>(m_streams.size());
  SaveAs->setEnabled(any);
  Dump->setPlainText(
      any ? QString::fromStdString(view::HexDump(m_streams[static_cast<std::size_t>(i)].bytes))
          : QString());
}

void TBinaryOutputWindow::SaveAsClick() {
  const int i = Stream->currentIndex();
  if (i < 0 || i >= static_cast<int>(m_streams.size())) return;
  const srd::TBinaryStream& s = m_streams[static_cast<std::size_t>(i)];
  // Instance uart with class 2 suggests uart-2.bin.
  const QString preset =
      QStringLiteral("%1-%2.bin").arg(QString::fromStdString(s.instance)).arg(s.binaryClass);
  const QString path = m_form.FileDialogs().SaveFileName(
      this, QStringLiteral("Binary data (*.bin);;All files (*)"), preset);
  if (path.isEmpty()) return;
  // An empty answer means the bytes were written; otherwise it is the reason, shown under the
  // path.
  const QString why = m_form.FileWriter().Write(path, {s.bytes.data(), s.bytes.size()});
  if (!why.isEmpty())
    m_form.Boxes().Show(this, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), why),
                        QStringLiteral("I/O Error"), ruva::platform::TBoxIcon::Error);
}

}  // namespace ruva::analyzer
