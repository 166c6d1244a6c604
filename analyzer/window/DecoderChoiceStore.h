#pragma once
// The window's one decoder choice in memory, shared by the Protocol Decoder
// dialog, the decoder view and the history's AUTO-REPT condition. RUVA.DEC
// is only where it is kept between runs: read once, when the store is made,
// and written whenever the choice changes. An edit made to the file while
// the window runs is not seen.

#include <QObject>
#include <string>

#include "analyzer/srd/DecoderChoice.h"

namespace ruva::analyzer {

class TDecoderChoiceStore : public QObject {
  Q_OBJECT
 public:
  // Reads the file at path. A missing file is an empty choice; a damaged one
  // too, its fault kept in LoadProblem() and the file left as it is.
  explicit TDecoderChoiceStore(std::string path, QObject* parent = nullptr);

  const srd::TDecoderChoice& Choice() const { return m_choice; }
  const std::string& Path() const { return m_path; }
  // What was wrong with the file at start-up; "" once a choice was set.
  const std::string& LoadProblem() const { return m_loadProblem; }

  // Takes the choice and, when it differs from the one held, writes the file
  // and signals Changed. The choice is taken even when the file cannot be
  // written: the message then names the file ("" when written).
  std::string Set(srd::TDecoderChoice choice);

 signals:
  void Changed();

 private:
  std::string m_path;
  srd::TDecoderChoice m_choice;
  std::string m_loadProblem;
};

}  // namespace ruva::analyzer
