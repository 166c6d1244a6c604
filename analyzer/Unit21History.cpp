// Analyze > History...: the captures the window has kept (HistoryWindow.h).
#include <QAction>
#include <filesystem>

#include "analyzer/Unit21.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"

namespace ruva::analyzer {

void TForm1::ConnectHistoryHandlers() {
  connect(History1, &QAction::triggered, this, &TForm1::History1Click);
}

// Keeps the folder of the link's config path and swaps in kChoiceFileName, so both files lie side
// by side. m_link must be set.
std::string TForm1::DecoderChoicePath() const {
  return (std::filesystem::path(m_link->ConfigPath()).parent_path() / srd::kChoiceFileName)
      .string();
}

void TForm1::History1Click() {
  // Made on the first click only; later clicks bring the same window forward. m_history must exist
  // by then.
  if (!m_historyWindow) m_historyWindow = new THistoryWindow(*this, *m_history);
  m_historyWindow->show();
  m_historyWindow->raise();
  m_historyWindow->activateWindow();
}

}  // namespace ruva::analyzer
