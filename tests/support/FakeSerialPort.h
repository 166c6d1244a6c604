#pragma once
// A scriptable serial port: records every call, opens only the devices it is
// told exist, and delivers chunks that a test injects.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/SerialPort.h"

namespace ruva::test {

class TFakeSerialPort : public ruva::link::ISerialPort {
 public:
  std::set<std::string> devices;  // devices that open
  std::vector<std::string>
      log;  // "open DEV", "close", "flush", "drop input", "dtr 0", "rts 1", "send 44"
  std::vector<std::uint8_t> sent;                  // every byte sent
  std::function<void(const std::string&)> onCall;  // runs after each logged call
  std::string openDevice;
  ruva::link::TSerialSettings openedWith;

  std::string failure = "there is no such device";  // OpenFailure of a device not listed

  bool Open(const std::string& device, const ruva::link::TSerialSettings& s) override {
    if (m_open) return true;
    Log("open " + device);
    if (!devices.count(device)) return false;
    m_open = true;
    openDevice = device;
    openedWith = s;
    return true;
  }
  void Close() override {
    if (!m_open) return;
    m_open = false;
    Log("close");
  }
  bool IsOpen() const override { return m_open; }
  void Flush() override { Log("flush"); }
  void DropInput() override { Log("drop input"); }
  bool SetDtr(bool on) override {
    dtr = on;
    Log(on ? "dtr 1" : "dtr 0");
    return true;
  }
  bool SetRts(bool on) override {
    Log(on ? "rts 1" : "rts 0");
    return true;
  }
  int Send(const std::uint8_t* data, int count) override {
    if (!m_open) return 0;
    for (int i = 0; i < count; ++i) {
      sent.push_back(data[i]);
      Log("send " + std::to_string(data[i]));
    }
    return count;
  }

  std::string OpenFailure() const override { return failure; }
  void WriteOut() override {
    if (m_open) Log("writeout");
  }

  void Inject(const std::vector<std::uint8_t>& chunk) {
    Deliver(chunk.data(), static_cast<int>(chunk.size()));
  }
  void Lose() {
    m_open = false;
    ReportLost();
  }

  bool dtr = false;

 private:
  void Log(const std::string& s) {
    log.push_back(s);
    if (onCall) onCall(s);
  }
  bool m_open = false;
};

}  // namespace ruva::test
