/*
 * Runs the Qt event loop one pass at a time, either returning at once or sleeping until something
 * arrives.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace ruva::platform {

void TQtEventPump::ProcessPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TQtEventPump::WaitForEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace ruva::platform
