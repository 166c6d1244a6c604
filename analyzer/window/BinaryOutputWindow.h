#pragma once
// Decoder View > "Binary Output...": what the chosen protocol decoders write
// as binary output over the whole capture (uart rx and tx data, spi mosi
// and miso ...), one stream per decoder and class to choose from, shown as a
// hex dump and saved as raw bytes with "Save As...". The decode runs when
// the window opens and on Refresh, not on every redraw of the view.

#include <QWidget>
#include <vector>

#include "analyzer/srd/SigrokBinary.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ruva::analyzer {

class TForm1;

class TBinaryOutputWindow : public QWidget {
  Q_OBJECT
 public:
  TBinaryOutputWindow(TForm1& form, QWidget* parent);

  // Decodes the capture again with the stacks given.
  void Refresh(const std::vector<srd::TStack>& stacks);
  const std::vector<srd::TBinaryStream>& Streams() const { return m_streams; }
  void SaveAsClick();

  QComboBox* Stream = nullptr;
  QPlainTextEdit* Dump = nullptr;
  QLabel* Status = nullptr;
  QPushButton* SaveAs = nullptr;

 private:
  void ShowStream();

  TForm1& m_form;
  std::vector<srd::TBinaryStream> m_streams;
};

}  // namespace ruva::analyzer
