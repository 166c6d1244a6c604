#pragma once
// TInstrumentLink: the serial link to the instrument, shared by both programs.
//
// Holds the port number (0..3 = COM-1..COM-4; the generator may pass a larger
// one from RUVA.CFG, which names no device and simply does not open), opens the
// device that the port map gives, sends single bytes, and runs the reset pulse
// on DTR. What each program shows around it (LED, buttons, menus) is wired by
// the program.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/SerialPort.h"
#include "link/TickCounter.h"
#include "link/WireContract.h"

namespace ruva::link {

inline constexpr int kResetPulseTicks = 6;  // DTR low for at least this many ticks

// The reset pulse on a port: optionally flush both queues, DTR off, a timed
// wait of kResetPulseTicks, DTR on, RTS on. Nothing if the port is closed.
void ResetPulse(ISerialPort& port, TTickCounter& ticks, bool flushFirst);

class TInstrumentLink {
 public:
  // designPort is the port number before one is chosen (analyzer COM-2 = 1,
  // generator COM1 = 0). workDir holds RUVA.CFG and RUVA.PORTS ("" = current).
  TInstrumentLink(ISerialPort& port, const TSerialSettings& settings, std::uint8_t designPort,
                  std::string workDir = {});
  ~TInstrumentLink();
  TInstrumentLink(const TInstrumentLink&) = delete;
  TInstrumentLink& operator=(const TInstrumentLink&) = delete;

  std::uint8_t ComPort() const { return m_comPort; }
  // Takes effect only while the port is closed.
  void SetComPort(std::uint8_t n);

  bool Open();  // already open: just true
  // Opens without blocking (see ISerialPort::BeginOpen): Pending leaves the
  // state Connecting until the port has opened or failed, which then reads
  // as after Open.
  ISerialPort::EOpen BeginOpen();
  bool Connecting() const { return m_state == EPortState::Connecting; }
  // Gives a pending open up; the port stays closed (NotOpened).
  void CancelOpen();
  void Close();
  bool IsOpen() const { return m_port.IsOpen(); }
  // The port's own time on the way to the instrument (see ISerialPort).
  const ISerialPort& Port() const { return m_port; }
  void Flush();
  void SetDtr(bool on);
  void SetRts(bool on);
  // One byte through one send call; the result is the port's (see ISerialPort).
  int SendByte(std::uint8_t b);
  // Hands the queued bytes to the device before a wait begins (see ISerialPort).
  void WriteOut();

  // The reset pulse: optionally flush both queues, DTR off, a timed wait of
  // kResetPulseTicks, DTR on, RTS on. Nothing if the port is closed.
  void ResetPulse(TTickCounter& ticks, bool flushFirst);

  // What the port is doing, for the LED's hint: the device behind the chosen
  // port and whether it is open; after a failed open the reason in plain
  // words; after a loss that the device went away; while open, when the
  // device floods the port, that it sends far more than the instrument would.
  enum class EPortState : std::uint8_t { NotOpened, Open, OpenFailed, Lost, Connecting };
  EPortState PortState() const;
  std::string PortStateText() const;
  // The device went away; the port is closed by now. Keeps the port's reason.
  void MarkLost();
  // The device behind the port at the last open ("" before one).
  const std::string& Device() const { return m_device; }
  // Why the last open failed, in plain words ("" after a good one).
  const std::string& OpenFailure() const { return m_failure; }
  // Why RUVA.PORTS could not be used for the port at the last open, naming
  // the file and the default device opened instead; "" when it could be (or
  // there is none). PortStateText ends with it too.
  const std::string& PortMapProblem() const { return m_mapProblem; }
  // Why the device went away, as the port said it (a network port names its
  // end: "the connection to HOST:PORT was lost"); "" when it said nothing.
  const std::string& LossReason() const { return m_lossReason; }
  // Runs after every change of PortState (open, failed open, close, loss).
  void SetStateChangeHandler(std::function<void()> h) { m_onStateChange = std::move(h); }

  // RUVA.CFG in the work folder.
  std::optional<std::uint8_t> ReadLinkConfig() const;
  bool WriteLinkConfig() const;

  std::string ConfigPath() const;
  std::string PortMapPath() const;

 private:
  ISerialPort& m_port;
  TSerialSettings m_settings;
  std::uint8_t m_comPort;
  std::string m_workDir;
  std::string m_device;   // behind m_comPort at the last open
  std::string m_failure;  // why that open failed
  std::string m_lossReason;
  std::string m_mapProblem;  // at the last open
  EPortState m_state = EPortState::NotOpened;
  bool m_flooded = false;  // since the last open
  std::function<void()> m_onStateChange;

  void SetState(EPortState s);
  std::string StateText() const;  // PortStateText without the port map's problem
  // Where the device behind the port is, for an open; nullopt (and the
  // state OpenFailed) when the port has none.
  std::optional<std::string> DeviceToOpen();
  void Opened();
};

}  // namespace ruva::link
