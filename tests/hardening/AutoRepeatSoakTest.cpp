// Soak: the analyzer window with AUTO-REPT on for 200 captures against
// ruva-sim (no line pacing), through the real serial backend. Each capture is
// drawn: the chart is painted over in a marker colour as every arm command
// leaves, and must show a diagram again by the next one. Memory stays flat:
// resident memory after capture 200 is within 1 MB of that after capture 10.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "analyzer/window/ChartHost.h"
#include "hardening/Rss.h"
#include "platform/QtSerialPort.h"
#include "support/WindowWithSim.h"

namespace ruva::analyzer {
namespace {

constexpr int kCaptures = 200;
constexpr view::TRgb kMarker{0xFF, 0x00, 0xFF};

// The real backend; WriteOut ends every arm command, so it is where a
// capture begins; onReceived follows every chunk the window took.
class TArmWatchingPort : public ruva::link::ISerialPort {
 public:
  std::function<void()> onCommandOut;
  std::function<void()> onReceived;
  TArmWatchingPort() {
    m_inner.SetReceiveHandler([this](const std::uint8_t* d, int n) {
      Deliver(d, n);
      if (onReceived) onReceived();
    });
    m_inner.SetLostHandler([this] { ReportLost(); });
  }
  bool Open(const std::string& device, const ruva::link::TSerialSettings& s) override {
    return m_inner.Open(device, s);
  }
  void Close() override { m_inner.Close(); }
  bool IsOpen() const override { return m_inner.IsOpen(); }
  void Flush() override { m_inner.Flush(); }
  bool SetDtr(bool on) override { return m_inner.SetDtr(on); }
  bool SetRts(bool on) override { return m_inner.SetRts(on); }
  int Send(const std::uint8_t* data, int count) override { return m_inner.Send(data, count); }
  void WriteOut() override {
    m_inner.WriteOut();
    if (onCommandOut) onCommandOut();
  }
  std::string OpenFailure() const override { return m_inner.OpenFailure(); }

 private:
  ruva::platform::TQtSerialPort m_inner;
};

bool ShowsMarkerOnly(const view::TRasterCanvas& c) {
  const std::uint32_t marker = 0xFF000000u | (kMarker.r << 16) | (kMarker.g << 8) | kMarker.b;
  for (int i = 0; i < c.Width() * c.Height(); ++i)
    if (c.Bits()[i] != marker) return false;
  return true;
}

class AutoRepeatSoak : public test::TWindowWithSim<TForm1, TForm1Deps, TArmWatchingPort> {
 protected:
  AutoRepeatSoak() : TWindowWithSim(/*comIndex=*/1, /*tickIntervalMs=*/100) {}
};

TEST_F(AutoRepeatSoak, TwoHundredCapturesAllDrawnWithFlatMemory) {
  TForm1& f = Start({"--no-pacing"});
  ASSERT_TRUE(f.Link().IsOpen());
  Deadline(600000);

  int arms = 0, drawn = 0, complete = 0;
  std::int64_t rssAt10 = 0;
  bool counted = false;
  port.onReceived = [&] {
    if (f.State.BufferFull == 1 && f.State.StatusByte == 'D' && !counted)
      ++complete, counted = true;
  };
  auto checkDrawn = [&] {
    EXPECT_EQ(complete, arms) << "capture " << arms << " did not arrive whole";
    counted = false;
    const bool blank = ShowsMarkerOnly(f.ChartHost().ChartPixels());
    EXPECT_FALSE(blank) << "capture " << arms << " was not drawn";
    drawn += !blank;
  };
  port.onCommandOut = [&] {
    if (f.State.Acquiring == 1 || f.State.ReceiveIndex != -1) return;  // not an arm command
    if (arms > 0) checkDrawn();
    if (arms == 10) rssAt10 = test::ResidentBytes();
    ++arms;
    auto& chart = f.ChartHost().Chart();
    chart.SetBrush(kMarker);
    chart.FillRect(0, 0, chart.Width(), chart.Height());
    if (arms == kCaptures) f.State.AutoRepeat = 0;  // this one is the last
  };
  f.Panel1Rept->clicked();  // AUTO-REPT on
  ASSERT_EQ(f.State.AutoRepeat, 1);
  f.ButtonStart->click();
  checkDrawn();

  EXPECT_EQ(arms, kCaptures);
  EXPECT_EQ(drawn, kCaptures);
  EXPECT_EQ(complete, kCaptures);
  EXPECT_TRUE(boxes.shown.empty());
  const std::int64_t rssAt200 = test::ResidentBytes();
  std::printf("resident memory: %lld bytes after capture 10, %lld after capture %d\n",
              static_cast<long long>(rssAt10), static_cast<long long>(rssAt200), kCaptures);
  if (test::kRssIsMeaningful) {
    EXPECT_LE(rssAt200 - rssAt10, 1 << 20);
  }
}

}  // namespace
}  // namespace ruva::analyzer
