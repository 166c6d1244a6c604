#pragma once
// The waits' view of the Qt event loop: block until events come, run them,
// re-test. Quitting ends every wait, however deeply nested.

#include "link/TickCounter.h"

namespace ruva::platform {

class TQtEventPump : public ruva::link::IEventPump {
 public:
  void ProcessPending() override;
  void WaitForEvents() override;
  bool Quitting() const override { return m_quitting; }
  void Quit() { m_quitting = true; }

 private:
  bool m_quitting = false;
};

}  // namespace ruva::platform
