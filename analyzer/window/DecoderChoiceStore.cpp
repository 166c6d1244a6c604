/*
 * Holds the decoder choice, reads it from its file once on construction, and writes it back and
 * signals Changed when Set gets a different one.
 */
#include "analyzer/window/DecoderChoiceStore.h"

namespace ruva::analyzer {

TDecoderChoiceStore::TDecoderChoiceStore(std::string path, QObject* parent)
    : QObject(parent), m_path(std::move(path)) {
  auto read = srd::ReadChoiceFile(m_path);
  if (!read)
    m_loadProblem = m_path + ": " + read.Error();
  else
    m_choice = std::move(read).Value();
}

std::string TDecoderChoiceStore::Set(srd::TDecoderChoice choice) {
  // Compared as text; after a load problem even an equal choice is written, replacing the damaged
  // file.
  const bool same = m_loadProblem.empty() && srd::ChoiceText(choice) == srd::ChoiceText(m_choice);
  if (same) return {};
  m_choice = std::move(choice);
  m_loadProblem.clear();
  const TStatus written = srd::WriteChoiceFile(m_path, m_choice);
  emit Changed();
  return written ? std::string() : written.Error();
}

}  // namespace ruva::analyzer
