#include "analyzer/window/DecoderChoiceStore.h"

namespace ruva::analyzer {

TDecoderChoiceStore::TDecoderChoiceStore(std::string path, QObject* parent)
    : QObject(parent), m_path(std::move(path)) {
  auto read = srd::ReadChoiceFile(m_path);
  if (auto* why = std::get_if<std::string>(&read))
    m_loadProblem = m_path + ": " + *why;
  else
    m_choice = std::get<srd::TDecoderChoice>(std::move(read));
}

std::string TDecoderChoiceStore::Set(srd::TDecoderChoice choice) {
  const bool same = m_loadProblem.empty() && srd::ChoiceText(choice) == srd::ChoiceText(m_choice);
  if (same) return {};
  m_choice = std::move(choice);
  m_loadProblem.clear();
  const std::string why = srd::WriteChoiceFile(m_path, m_choice);
  emit Changed();
  return why;
}

}  // namespace ruva::analyzer
