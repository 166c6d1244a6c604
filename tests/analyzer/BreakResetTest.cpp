// Both programs that take captures, the window and ruva-cli, on one silent
// instrument: BREAK (Ctrl+C for ruva-cli) sends the break byte and, with no
// "D" within 12 ticks, resets the instrument. The pty shows the reset as the
// flush that starts the reset pulse. And a START never completes on bytes
// that were waiting before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "cli/Spawn.h"
#include "link/WireContract.h"
#include "platform/QtSerialPort.h"
#include "support/SilentInstrument.h"

namespace ruva::analyzer {
namespace {

using test::TSilentInstrument;

// The window on the instrument as COM-2, ticks of 100 ms, shown and through
// its first activation.
struct TWindowOnInstrument {
  explicit TWindowOnInstrument(TSilentInstrument& instrument) {
    dir.Write("RUVA.PORTS", "\n" + instrument.Device() + "\n");
    TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 100;
    form = std::make_unique<TForm1>(deps);
    form->show();
    form->FormActivate();
  }
  // Closes the window, which ends every wait, if the capture still runs by then.
  void Deadline(int ms) {
    QTimer::singleShot(ms, form.get(), [this] {
      ADD_FAILURE() << "the capture did not end";
      form->close();
    });
  }

  test::TTempDir dir;
  test::TRecordedBoxes boxes;
  ruva::platform::TQtSerialPort port;
  std::unique_ptr<TForm1> form;
};

void BreakInTheWindow(TSilentInstrument& instrument) {
  TWindowOnInstrument window(instrument);
  TForm1& f = *window.form;
  ASSERT_TRUE(f.Link().IsOpen());
  QTimer armed;
  QObject::connect(&armed, &QTimer::timeout, &f, [&] {
    if (instrument.Bytes() < ruva::link::kCommandLength || !f.ButtonBreak->isEnabled()) return;
    armed.stop();
    f.ButtonBreak->click();
  });
  armed.start(10);
  window.Deadline(10000);
  f.ButtonStart->click();
  test::ExpectIdle(f);
}

void BreakInTheCli(TSilentInstrument& instrument) {
  test::TTempDir dir;
  test::TChild cli(RUVA_CLI_PATH,
                   {"capture", "--port", instrument.Device(), "-o", dir.File("x.DAT")});
  ASSERT_TRUE(cli.Started());
  for (int i = 0; i < 500 && instrument.Bytes() < ruva::link::kCommandLength; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(instrument.Bytes(), std::size_t{ruva::link::kCommandLength}) << "the arm command";
  ::kill(cli.Pid(), SIGINT);
  EXPECT_EQ(cli.Wait(8000), 130);
  EXPECT_NE(cli.Err().find("no answer to the break; the instrument was reset"), std::string::npos)
      << cli.Err();
}

struct TProgramCase {
  const char* name;
  void (*breakIt)(TSilentInstrument&);
};

class BreakWithoutAnswer : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(BreakWithoutAnswer, ResetsTheInstrumentTwelveTicksAfterTheBreakByte) {
  TSilentInstrument instrument;
  ASSERT_FALSE(instrument.Device().empty());
  GetParam().breakIt(instrument);
  const auto events = instrument.Events();
  std::size_t bytes = 0;
  std::optional<TSilentInstrument::Clock::time_point> breakAt, resetAt;
  for (const auto& e : events) {
    if (!e.flush && ++bytes == ruva::link::kCommandLength + 1) {
      EXPECT_EQ(e.byte, ruva::link::BreakByte);
      breakAt = e.at;
    }
    if (e.flush && breakAt && !resetAt) resetAt = e.at;
  }
  ASSERT_TRUE(breakAt) << "no break byte";
  ASSERT_TRUE(resetAt) << "no reset after the unanswered break";
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(*resetAt - *breakAt);
  EXPECT_GE(waited.count(), 1100) << "12 ticks for the answer first";
  EXPECT_LT(waited.count(), 4000);
  EXPECT_EQ(bytes, ruva::link::kCommandLength + 1u) << "nothing sent after the break byte";
}

INSTANTIATE_TEST_SUITE_P(Programs, BreakWithoutAnswer,
                         ::testing::Values(TProgramCase{"Window", BreakInTheWindow},
                                           TProgramCase{"Cli", BreakInTheCli}),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole reply waits in the receive queue (a flood, the tail of a reply that
// was given up) when START arms: it is dropped, and the capture goes on
// waiting for the instrument, which stays silent.
TEST(StaleInput, NeverCompletesAStart) {
  TSilentInstrument instrument;
  TWindowOnInstrument window(instrument);
  TForm1& f = *window.form;
  ASSERT_TRUE(f.Link().IsOpen());
  f.State.Samples.fill(0x5A);
  std::vector<std::uint8_t> stale(1 + kSampleCount, 0x77);
  stale[0] = ruva::link::StatusDone;
  ASSERT_TRUE(instrument.Send(stale));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // in the port's queue by now
  QTimer::singleShot(600, &f, [&] {
    EXPECT_EQ(f.State.Acquiring, 1) << "still waiting for the instrument";
    EXPECT_EQ(f.LED1->Color(), ruva::platform::TLedColor::lcRed);
    f.ButtonBreak->click();
  });
  window.Deadline(10000);
  f.ButtonStart->click();
  EXPECT_NE(f.State.StatusByte, ruva::link::StatusDone);
  EXPECT_EQ(f.State.Samples[0], 0x5A);
  EXPECT_EQ(f.State.Samples[2047], 0x5A);
  test::ExpectIdle(f);
}

}  // namespace
}  // namespace ruva::analyzer
