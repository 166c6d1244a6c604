// The window's decodes run off its thread: a slow decoder leaves menus and
// BREAK working, is given up at the limit or stopped by BREAK with a message
// naming it, and the next decode with a sound decoder works.

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "analyzer/FormFixture.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/HistoryWindow.h"

namespace ruva::analyzer {
namespace {

using namespace ruva::analyzer::test;

constexpr const char* kSleepingDecoderId = "ruva_sleeps";
constexpr const char* kLoopingDecoderId = "ruva_loops";
constexpr const char* kAbortingDecoderId = "ruva_aborts";

// Before any test starts the decoder library: the tests' decoders that loop
// for ever or abort their process after the first edge, and one that sleeps
// 1.5 s there.
class SlowDecoderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("ruva-slow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    for (const char* id : {kSleepingDecoderId, kLoopingDecoderId, kAbortingDecoderId})
      std::filesystem::copy(std::filesystem::path(RUVA_TEST_DATA) / "decoders" / id, m_dir / id,
                            std::filesystem::copy_options::recursive);
    // The module the misbehaving decoders share.
    std::filesystem::copy(
        std::filesystem::path(RUVA_TEST_DATA) / "decoders" / "ruva_misbehaving.py",
        m_dir / "ruva_misbehaving.py");
    ::setenv("SIGROKDECODE_DIR", m_dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

 private:
  std::filesystem::path m_dir;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SlowDecoderEnvironment);

class DecodeWait : public ruva::test::FormFixture {
 protected:
  static srd::TDecoderChoice Edge(const char* id) {
    srd::TDecoderChoice c;
    c = srd::ChoiceOf({{{id, {}, {{"d", 1}}}}});
    return c;
  }
  srd::TDecoderChoice Sleeping() { return Edge(kSleepingDecoderId); }
  srd::TDecoderChoice Sound() {
    srd::TDecoderChoice c;
    c = srd::ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}}});
    return c;
  }
  TForm1& MakeWithEeprom() {
    TForm1& f = Make();
    const TAnalyzerState s = CaptureOf(EepromSamples(), 3);
    f.State.Samples = s.Samples;
    ApplyClockRow(f.State, 3);
    f.State.Cursor1 = 0;
    f.State.Cursor2 = kSampleCount - 1;
    return f;
  }
  // After the slow one the library is free again: a sound decode works.
  void ExpectTheNextDecodeWorks(TForm1& f) {
    const auto lines = DecodeForWindow(f, Sound(), f.State, true, 20);
    ASSERT_TRUE(lines) << lines.Error();
    const auto& l = lines.Value();
    EXPECT_NE(std::find_if(
                  l.begin(), l.end(),
                  [](const std::string& t) { return t.ends_with("\ti2c-1: Address write: 50"); }),
              l.end());
  }
};

TEST_F(DecodeWait, ASlowDecoderIsGivenUpAtTheLimitWhileTheMenusWork) {
  TForm1& f = MakeWithEeprom();
  bool menuServed = false;
  QTimer::singleShot(100, &f, [&] {
    f.History1->trigger();  // Analyze > History... opens during the decode
    menuServed = f.HistoryWindow() && f.HistoryWindow()->isVisible();
  });
  const auto lines = DecodeForWindow(f, Sleeping(), f.State, true, 0.5);
  EXPECT_TRUE(menuServed);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.Error(), std::string("decoder ") + kSleepingDecoderId + " stopped after 0.5 s");
  EXPECT_FALSE(f.ButtonBreak->isEnabled()) << "BREAK is as it was before the decode";
  EXPECT_FALSE(WindowDecodeRunning());
  ExpectTheNextDecodeWorks(f);
}

TEST_F(DecodeWait, BreakStopsTheDecodeAndAutoRepeat) {
  TForm1& f = MakeWithEeprom();
  f.State.AutoRepeat = 1;
  const std::size_t sentBefore = port.sent.size();
  bool breakEnabled = false;
  QTimer::singleShot(100, &f, [&] {
    breakEnabled = f.ButtonBreak->isEnabled();
    f.ButtonBreak->click();
  });
  // A limit far beyond the decode: only BREAK can end the wait with this message.
  const auto lines = DecodeForWindow(f, Sleeping(), f.State, false, 60);
  EXPECT_TRUE(breakEnabled);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.Error(),
            std::string("the decode with ") + kSleepingDecoderId + " was stopped (BREAK)");
  EXPECT_EQ(f.State.AutoRepeat, 0);
  EXPECT_EQ(port.sent.size(), sentBefore) << "no break byte for an idle instrument";
  ExpectTheNextDecodeWorks(f);
}

// A decoder that never returns, or that aborts its process, ends only the
// decode: the window answers meanwhile, names the decoder, keeps its capture
// and history, and decodes again with a sound decoder.
TEST_F(DecodeWait, ADecoderThatHangsOrAbortsLeavesTheWindowWhole) {
  TForm1& f = MakeWithEeprom();
  f.History().Keep(history::ECaptureSource::Load);
  const auto samples = f.State.Samples;
  struct TCase {
    const char* id;
    const char* says;
  };
  for (const TCase& c : {TCase{kLoopingDecoderId, "stopped after 1.0 s"},
                         TCase{kAbortingDecoderId, "ended (signal 6)"}}) {
    int served = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &f, [&] { ++served; });
    ticker.start(50);
    const auto lines = DecodeForWindow(f, Edge(c.id), f.State, true, 1);
    ticker.stop();
    ASSERT_FALSE(lines) << c.id;
    EXPECT_NE(lines.Error().find(c.id), std::string::npos) << lines.Error();
    EXPECT_NE(lines.Error().find(c.says), std::string::npos) << lines.Error();
    if (c.id == kLoopingDecoderId) {
      EXPECT_GE(served, 5) << "the window's timers ran during the decode";
    }
    EXPECT_EQ(f.State.Samples, samples);
    EXPECT_EQ(f.History().Model().rowCount(), 1);
    ExpectTheNextDecodeWorks(f);
  }
}

}  // namespace
}  // namespace ruva::analyzer
