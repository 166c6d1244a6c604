#pragma once
// Analyze > "Protocol Decoder...": a decoder of the sigrok decoder library
// chosen from a searchable list, its channels mapped, its options set, one
// decoder stacked on it, and the annotation rows for the report. The choice
// is kept in RUVA.DEC beside RUVA.CFG; the report goes into the report pane.

#include <QDialog>
#include <map>

#include "analyzer/srd/DecoderChoice.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;

namespace ruva::analyzer {

class TForm1;

class TProtocolDecoderDialog : public QDialog {
  Q_OBJECT
 public:
  TProtocolDecoderDialog(const std::vector<srd::TDecoderInfo>& catalogue,
                         const srd::TDecoderChoice& initial, QWidget* parent = nullptr);
  // The choice as the controls hold it; a message for a value of the wrong type.
  srd::TOrError<srd::TDecoderChoice> Choice() const;

  QLineEdit* Filter = nullptr;
  QListWidget* Decoders = nullptr;
  QLabel* Description = nullptr;
  QComboBox* Stacked = nullptr;
  QListWidget* Rows = nullptr;
  std::map<std::string, QComboBox*> ChannelBoxes;
  std::map<std::string, QWidget*> OptionFields;  // QComboBox or QLineEdit

 private:
  void ApplyFilter(const QString& text);
  void ShowDecoder(const std::string& id, const srd::TDecoderChoice* initial);
  void FillRows(const srd::TDecoderChoice* initial);
  const srd::TDecoderInfo* Find(const std::string& id) const;

  std::vector<srd::TDecoderInfo> m_catalogue;
  std::string m_current;
  QFormLayout* m_channels = nullptr;
  QFormLayout* m_options = nullptr;
};

// The menu command: opens the dialog on the saved choice; on OK decodes the
// samples between the cursors. A fault gets a box and changes nothing; a
// good choice is saved and its report fills the pane.
void ProtocolDecoderCommand(TForm1& f);

}  // namespace ruva::analyzer
