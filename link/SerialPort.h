#pragma once
// The serial port as the link sees it. The programs use a QSerialPort backend
// (platform/QtSerialPort.h); tests use a scriptable fake.

#include <cstdint>
#include <functional>
#include <string>

namespace ruva::link {

// Serial settings of the instrument link. Only 8N1 without flow control is
// ever used; the queue sizes differ between the two programs.
struct TSerialSettings {
  int baud = 38400;
  int dataBits = 8;
  int stopBits = 1;
  bool parity = false;
  bool hwHandshaking = false;
  bool swHandshaking = false;
  int inBufSize = 4096;     // receive queue, and the most one receive event delivers
  int outBufSize = 2048;    // transmit queue
  int pollingDelayMs = 50;  // receive events are at most this often
  bool enableDtrOnOpen = false;
  int outputTimeoutMs = 4000;  // a send gives up after this long without progress
  // Received bytes held undelivered at most: a capture reply (2049 bytes) and a
  // margin. The instrument sends at 38400 baud and only after a command, so it
  // never comes near; a device that does (a pty, an adapter that ignores the
  // baud rate) is flooding, and what comes beyond is dropped.
  int holdLimit = 8192;
};

// What a flooding device is told by, in the LED's hint and in ruva-cli.
inline constexpr const char* kFloodText = "the device sends far more than the instrument would";

inline constexpr TSerialSettings kAnalyzerSerialSettings{};
inline constexpr TSerialSettings kPulseGenSerialSettings{.inBufSize = 2048};

class ISerialPort {
 public:
  // One chunk of received bytes, in order, delivered on the window's thread.
  using ReceiveHandler = std::function<void(const std::uint8_t* data, int count)>;
  // The device went away while open (adapter pulled, peer gone). Raised once;
  // the port is closed by then.
  using LostHandler = std::function<void()>;
  // The device sent more than holdLimit before it could be delivered; raised
  // once per open, when dropping begins.
  using FloodHandler = std::function<void()>;
  // An open that BeginOpen left pending has ended, open or failed.
  using OpenedHandler = std::function<void()>;
  enum class EOpen : std::uint8_t { Open, Failed, Pending };

  virtual ~ISerialPort() = default;

  // Opens the device with the settings, drops DTR (unless enableDtrOnOpen),
  // empties both queues. True if the port is open afterwards.
  virtual bool Open(const std::string& device, const TSerialSettings& settings) = 0;
  // Opens without blocking the caller's event loop: a port that needs time
  // (a network connection and its negotiation) starts and answers Pending,
  // and raises the opened handler once it is open or has failed
  // (OpenFailure). Every other port opens at once, as Open.
  virtual EOpen BeginOpen(const std::string& device, const TSerialSettings& settings) {
    return Open(device, settings) ? EOpen::Open : EOpen::Failed;
  }
  // A pending open that has not ended yet.
  virtual bool Opening() const { return false; }
  // Gives a pending open up: the port stays closed, no opened handler runs.
  virtual void CancelOpen() {}
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Discards what waits in the receive and the transmit queue.
  virtual void Flush() = 0;
  // Discards what has been received and not yet delivered, before a command
  // whose answer must not be mistaken for older bytes. Nothing waits to be
  // sent at that point, so the plain flush serves.
  virtual void DropInput() { Flush(); }
  // Modem lines. Fail harmlessly (false) on a device without them.
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetRts(bool on) = 0;
  // Queues the bytes; never runs the event loop. Returns the count queued,
  // negated after a time-out, 0 when closed.
  virtual int Send(const std::uint8_t* data, int count) = 0;
  // Hands what Send queued to the device now, without blocking and without
  // running the event loop, so that a later Flush cannot drop it.
  virtual void WriteOut() {}
  // Why the last Open failed, in plain words for the user (empty if unknown).
  virtual std::string OpenFailure() const { return {}; }
  // Why the device went away, in plain words, once the lost handler has run
  // (empty if nothing more is known than that it went).
  virtual std::string LossReason() const { return {}; }
  // Received bytes dropped since the last Open because the device flooded.
  virtual std::uint64_t DroppedBytes() const { return 0; }
  // Time the way to the instrument and back adds to every answer (a network
  // port's round trip); 0 for a serial port.
  virtual int ExtraAnswerMs() const { return 0; }
  // What the LED's hint adds about an open port (the remote end, what it
  // cannot carry); empty for a serial port.
  virtual std::string OpenNote() const { return {}; }

  void SetReceiveHandler(ReceiveHandler h) { m_onReceive = std::move(h); }
  void SetLostHandler(LostHandler h) { m_onLost = std::move(h); }
  void SetFloodHandler(FloodHandler h) { m_onFlood = std::move(h); }
  void SetOpenedHandler(OpenedHandler h) { m_onOpened = std::move(h); }

 protected:
  void Deliver(const std::uint8_t* data, int count) {
    if (m_onReceive) m_onReceive(data, count);
  }
  void ReportLost() {
    if (m_onLost) m_onLost();
  }
  void ReportFlood() {
    if (m_onFlood) m_onFlood();
  }
  void ReportOpened() {
    if (m_onOpened) m_onOpened();
  }

 private:
  ReceiveHandler m_onReceive;
  LostHandler m_onLost;
  FloodHandler m_onFlood;
  OpenedHandler m_onOpened;
};

// A wait of ticks for the instrument's answer, lengthened by the port's round
// trip (ticks of tickMs, rounded up), so that a slow link gets the same time.
inline int AnswerTicks(int ticks, const ISerialPort& port, int tickMs = 100) {
  const int extra = port.ExtraAnswerMs();
  return extra <= 0 ? ticks : ticks + (extra + tickMs - 1) / tickMs;
}

}  // namespace ruva::link
