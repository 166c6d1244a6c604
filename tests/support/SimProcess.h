#pragma once
// Runs ruva-sim for a test and reads the pseudo-terminal it publishes.

#include <QProcess>
#include <QStringList>
#include <string>

#include "support/SimLink.h"

namespace ruva::test {

class TSimProcess {
 public:
  explicit TSimProcess(const QStringList& args = {}) {
    m_proc.setProgram(RUVA_SIM_PATH);
    m_proc.setArguments(args);
    m_proc.start();
    if (!m_proc.waitForStarted(5000)) return;
    for (int i = 0; i < 50 && !m_proc.canReadLine(); ++i) m_proc.waitForReadyRead(100);
    m_link.Publish(m_proc.readLine().trimmed().toStdString());
  }
  ~TSimProcess() { Stop(); }
  // The path to open; empty when the simulator published no pseudo-terminal.
  const std::string& Device() const { return m_link.Path(); }
  // The device goes away for good: its path first, then the simulator.
  void Stop() {
    m_link.Remove();
    if (m_proc.state() == QProcess::NotRunning) return;
    m_proc.terminate();
    if (!m_proc.waitForFinished(3000)) m_proc.kill();
    m_proc.waitForFinished(1000);
  }

 private:
  TSimLink m_link;
  QProcess m_proc;
};

}  // namespace ruva::test
