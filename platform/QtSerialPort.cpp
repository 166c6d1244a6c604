/*
 * Picks the port class for a device name's transport, and reaches methods that ISerialPort lacks
 * by testing the current port's concrete type.
 */
#include "platform/QtSerialPort.h"

#include "platform/QtNetPort.h"
#include "platform/QtTtyPort.h"

namespace ruva::platform {

using ruva::link::ETransport;

std::unique_ptr<ruva::link::ISerialPort> TQtSerialPort::Make(ETransport transport) {
  switch (transport) {
    case ETransport::RawTcp:
      return std::make_unique<TQtSocketPort>();
    case ETransport::Rfc2217:
      return std::make_unique<TQtRfc2217Port>();
    // Leaves the switch for the terminal port below, which also serves as the fallback.
    case ETransport::Tty:
      break;
  }
  return std::make_unique<TQtTtyPort>();
}

void TQtSerialPort::WaitUntilSent(int timeoutMs) {
  if (auto* tty = dynamic_cast<TQtTtyPort*>(Current())) tty->WaitUntilSent(timeoutMs);
  if (auto* net = dynamic_cast<TQtNetPort*>(Current())) net->WaitUntilSent(timeoutMs);
}

int TQtSerialPort::DeviceErrors() const {
  const auto* tty = dynamic_cast<const TQtTtyPort*>(Current());
  // Network ports have no such counter and give 0.
  return tty ? tty->DeviceErrors() : 0;
}

}  // namespace ruva::platform
