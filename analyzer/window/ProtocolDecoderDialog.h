#pragma once
// Analyze > "Protocol Decoder...": the decoders of the sigrok decoder library
// chosen as PulseView chooses them. Any number of stacks, each a decoder of
// the samples with any number of decoders stacked on it; every decoder with
// its options, the first of a stack with its channels; a stack or a decoder
// switched off or removed; none at all is a choice too. The annotation rows
// for the report are ticked below.
//
// OK checks the choice in plain words before the library runs (a required
// channel not mapped, a rate of 0, a decoder that needs sample times on a
// capture without them), then tries it (the command's decode). A fault keeps
// the dialog open with every edit, the decoder shown and its field marked.
// Warnings (a bit rate the capture cannot resolve) show as the user edits and
// do not stop OK.

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "analyzer/srd/DecoderChoice.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruva::analyzer {

class TForm1;

class TProtocolDecoderDialog : public QDialog {
  Q_OBJECT
 public:
  // sampleRate: the capture's (none under an external clock or in STATE mode),
  // for the checks. channelNames: shown beside CH0..CH7 where not empty.
  TProtocolDecoderDialog(const std::vector<srd::TDecoderInfo>& catalogue,
                         const srd::TDecoderChoice& initial,
                         std::optional<std::uint64_t> sampleRate,
                         std::array<std::string, 8> channelNames = {}, QWidget* parent = nullptr);

  // Run by OK after the checks passed: "" accepts, a message keeps the dialog open.
  using TTry = std::function<std::string(const srd::TDecoderChoice&)>;
  void SetTry(TTry tryChoice) { m_try = std::move(tryChoice); }

  // The choice as the controls hold it, or its first option value of the
  // wrong type as a problem naming where it is (CheckChoice is Ok's).
  std::variant<srd::TDecoderChoice, srd::TChoiceProblem> Choice() const;
  // What OK does: checks, tries, accepts or shows the fault and stays.
  void Ok();

  // The catalogue's decoder highlighted (and shown): a new stack, or stacked
  // on the top of the stack selected. False when it cannot be.
  bool AddStack();
  bool StackOn();
  // Removes the decoder selected and those stacked on it, or the stack selected.
  void Remove();
  // Shows a decoder of the chosen ones (indices as in TDecoderChoice).
  void Select(int stack, int level);
  int SelectedStack() const;
  int SelectedLevel() const;                  // -1: the stack itself
  void SetOn(int stack, int level, bool on);  // level -1: the whole stack

  QLineEdit* Filter = nullptr;
  QListWidget* Decoders = nullptr;  // the catalogue
  QPushButton* AddStackButton = nullptr;
  QPushButton* StackOnButton = nullptr;
  QTreeWidget* Chosen = nullptr;  // stacks, their decoders as children
  QPushButton* RemoveButton = nullptr;
  QLabel* Description = nullptr;
  QListWidget* Rows = nullptr;
  QLabel* Message = nullptr;  // the fault of the last OK, or the warnings
  QPushButton* OkButton = nullptr;
  // The fields of the decoder shown, by channel and option id.
  std::map<std::string, QComboBox*> ChannelBoxes;
  std::map<std::string, QWidget*> OptionFields;  // QComboBox or QLineEdit

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // A decoder as edited: option values as typed, parsed on OK.
  struct TEdit {
    std::string id;
    bool on = true;
    std::vector<std::pair<std::string, int>> channels;  // -1: not mapped
    std::vector<std::pair<std::string, QString>> options;
  };
  struct TEditStack {
    std::vector<TEdit> decoders;
    bool on = true;
  };

  const srd::TDecoderInfo* Find(const std::string& id) const;
  TEdit* EditAt(int stack, int level);
  std::string Place(int stack, int level) const;
  const srd::TDecoderInfo* Highlighted() const;  // of the catalogue, when shown
  TEdit NewEdit(const srd::TDecoderInfo& d, bool first) const;
  void ApplyFilter(const QString& text);
  void FillTree();
  void ShowSelected();
  void FillRows();
  void UpdateButtons();
  void ShowWarnings();
  void ShowProblem(const srd::TChoiceProblem& p);
  QString ChannelText(int ch) const;

  std::vector<srd::TDecoderInfo> m_catalogue;
  std::optional<std::uint64_t> m_sampleRate;
  std::array<std::string, 8> m_channelNames;
  std::vector<TEditStack> m_stacks;
  std::set<std::pair<std::string, std::string>> m_shown;  // decoder id, row id
  std::optional<srd::TChoiceProblem> m_marked;            // the field of the last fault
  QString m_fault;                                        // the last try's, with no field
  TTry m_try;
  QGroupBox* m_channelsBox = nullptr;
  QGroupBox* m_optionsBox = nullptr;
  QFormLayout* m_channels = nullptr;
  QFormLayout* m_options = nullptr;
  bool m_filling = false;
};

// The menu command: opens the dialog on the window's choice; OK decodes the
// samples between the cursors, and a choice that decodes becomes the
// window's (kept in RUVA.DEC) with its report in the pane.
void ProtocolDecoderCommand(TForm1& f);

}  // namespace ruva::analyzer
