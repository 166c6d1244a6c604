// ruva-cli capture arms with exactly the bytes that the window's START sends
// when the same settings are made in the window after start-up: the word
// typed, the clock and pre-trigger chosen from the lists, then the mode's
// button.

#include <QPushButton>
#include <QTimer>

#include "analyzer/FormFixture.h"
#include "cli/ArmSettings.h"
#include "platform/Controls.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TForm1;
using Bytes = std::vector<std::uint8_t>;

// A field left empty in the request leaves that control untouched, so the comparison then covers
// its start-up value.
struct ArmCase {
  const char* name;
  TArmRequest request;
};

class ArmBytes : public ruva::test::FormFixture, public ::testing::WithParamInterface<ArmCase> {
 protected:
  // START (or the test-pattern item) with a reply of "D" and zeros; the
  // seven bytes that went out.
  Bytes WindowSends(TForm1& f, std::optional<std::uint8_t> pattern) {
    // The reply is queued when the fake port reports the write-out. The zero-delay timer fires
    // from the event loop, so the reply does not arrive inside the write call itself. With the
    // form as its context, the timer is dropped if the form goes first.
    port.onCall = [this](const std::string& call) {
      if (call != "writeout") return;
      QTimer::singleShot(0, form.get(), [this] {
        // One status byte and 2048 samples make 2049 bytes.
        Bytes reply(2049, 0);
        reply[0] = 'D';
        port.Inject(reply);
      });
    };
    // What the port logged before the click must not count as part of the arm frame.
    port.sent.clear();
    if (!pattern)
      f.ButtonStart->click();
    else if (*pattern == 7)
      f.BinaryCounter1->trigger();
    else if (*pattern == 8)
      f.AA55Pattern1->trigger();
    else
      f.WalkingZero1->trigger();
    return port.sent;
  }
};

TEST_P(ArmBytes, AreTheWindowsForTheSameSettings) {
  const TArmRequest& r = GetParam().request;
  TForm1& f = Make();
  if (r.trigger) f.Edit_Triggerword->setText(QString::fromStdString(*r.trigger));
  if (r.clock) Choose(f.ComboBox1, *ClockIndexOfText(*r.clock));
  if (r.preTrigger) Choose(f.ComboBox2, *PreTriggerIndexOfText(*r.preTrigger));
  if (r.mode) {
    // Indexed by source mode: 1 and 2 are buttons 3 and 4, 3 and 4 are buttons 1 and 2, 5 is
    // button 5. Mode 0 has no button here, and a mode above 5 would read past the array.
    ruva::platform::TRadioButton* buttons[] = {nullptr,        f.RadioButton3, f.RadioButton4,
                                               f.RadioButton1, f.RadioButton2, f.RadioButton5};
    if (buttons[*r.mode]) Click(buttons[*r.mode]);
  }
  const Bytes window = WindowSends(f, r.testPattern);

  const auto state = ArmState(r);
  ASSERT_TRUE(std::holds_alternative<ruva::analyzer::TAnalyzerState>(state))
      << std::get<std::string>(state);
  const auto& s = std::get<ruva::analyzer::TAnalyzerState>(state);
  // A test pattern takes the place of the source mode in the frame: the AA55 case passes 8 here,
  // while StateMode passes its own mode 5.
  const auto frame = ruva::link::ArmFrame(ArmFieldsOf(s, r.testPattern.value_or(s.SourceMode)));
  EXPECT_EQ(window, Bytes(frame.begin(), frame.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArmBytes,
    ::testing::Values(ArmCase{"StartUpSettings", {}},
                      ArmCase{"WordClockAndPreTrigger", {"XX01XXXX", "1 ms", "50,0 %", {}, {}}},
                      ArmCase{"ShortWordPadsWithDontCare", {"10h", "200 us", "87,5 %", {}, {}}},
                      ArmCase{"ExtClockRising", {"0XXXXXX1", {}, "25,0 %", 1, {}}},
                      ArmCase{"ExtClockFallingFromTheList", {{}, "EXT.", "0,0 %", 2, {}}},
                      ArmCase{"ExtClockChosenInTheListAlone", {{}, " EXT. ", {}, {}, {}}},
                      ArmCase{"ExtTriggerRisingKeepsTheTypedWord",
                              {"1X0", "16 ms", "75,0 %", 3, {}}},
                      ArmCase{"ExtTriggerFalling", {{}, "2 us", {}, 4, {}}},
                      ArmCase{"StateMode", {"XXXX0000", "5 us", "62,5 %", 5, {}}},
                      ArmCase{"TestPatternAA55", {"01XXXXXX", "50 us", {}, {}, std::uint8_t{8}}},
                      ArmCase{"TestPatternWalkingZero", {{}, {}, "37,5 %", {}, std::uint8_t{9}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruva::cli
