#pragma once
// The names of the capture's eight channels, kept beside the window's state
// record (the capture file has no room for them). A channel is called what
// the user or an imported file named it, else what the decoder mapped to it
// reads (uart's rx on CH2 names CH2 "rx"), else nothing ("CH2" is shown).
// A START or a Load keeps the names; an Import replaces them with the file's;
// the user changes or clears them under Analyze > "Channel Names...".

#include <QDialog>
#include <QObject>
#include <QString>
#include <array>
#include <string>

#include "common/Result.h"

class QLabel;
class QLineEdit;

namespace ruva::analyzer {

class TDecoderChoiceStore;
class TForm1;

using TNames = std::array<std::string, 8>;  // CH0..CH7, "" for none

class TChannelNaming : public QObject {
  Q_OBJECT
 public:
  // Follows the decoder choice: a new mapping renames what it maps.
  explicit TChannelNaming(const TDecoderChoiceStore& choices, QObject* parent = nullptr);

  // What the user or an imported file gave; "" leaves a channel to the decoders.
  const TNames& Given() const { return m_given; }
  // Each name one line of at most 32 characters; signals Changed when they differ.
  void SetGiven(TNames names);
  // An imported file's names for CH0..CH7 (what it calls the channel mapped
  // to each, "" for none) replace the given ones; "CHn" on CH n names
  // nothing, and a name repeated names only its first channel.
  void SetImported(TNames fileNames);
  // Each channel's name as shown and exported; "" where nothing names it.
  // A decoder's name is left out where another channel has it already.
  TNames Names() const;
  // The name, or "CH n" (as the channel labels read without one).
  QString Label(int channel) const;

 signals:
  void Changed();

 private:
  const TDecoderChoiceStore& m_choices;
  TNames m_given;
};

// "CH1 and CH4 are both named rx." for a name given to two channels, else "".
std::string RepeatedName(const TNames& names);

// Analyze > "Channel Names...": a field per channel, the decoders' name shown
// greyed where the field is empty; "Clear all" empties every field.
class TChannelNamesDialog : public QDialog {
  Q_OBJECT
 public:
  TChannelNamesDialog(const TChannelNaming& naming, const TNames& fromDecoders,
                      QWidget* parent = nullptr);
  TNames Given() const;

  std::array<QLineEdit*, 8> Fields{};
  QLabel* Problem = nullptr;  // OK refused: a name given twice
};

void ChannelNamesCommand(TForm1& f);

// The chart as a PNG with the channels' names in a column to its left, as
// File > "Export Picture..." writes it.
TResult<std::string> ChartPicturePng(TForm1& f);

}  // namespace ruva::analyzer
