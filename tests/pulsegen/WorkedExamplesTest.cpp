// The worked examples of the timing model, through the window: one change of
// a field's whole text under a lock, RefreshAll, then START.
#include <QLabel>
#include <QPushButton>

#include "pulsegen/PulseFormFixture.h"
#include "pulsegen/window/Entry.h"
#include "pulsegen/window/Look.h"

namespace ruva::pulsegen {
namespace {

using EF = EValueField;
using test::TBytes;

struct TExample {
  ELock lock;
  EF field;
  const char* entry;  // the field's whole new text
  std::int32_t countTi, countTp;
  int range;
  // EditTI, EditTP and EditPW after RefreshAll; EditPER and EditFRQ with
  // their unit labels.
  const char *ti, *tp, *pw, *per, *frq;
  const char* command;  // the start command in hex; "": START refused
};

using enum ELock;

// clang-format off
const TExample kExamples[] = {
// lock field    entry     Ti    Tp    range TI           TP          PW        PER            FRQ            command
  {PW,  EF::TI,  "2.6",    7,    7,    1,    "2.500",     "2.500",    "50.000", "5.000 us",    "200.000 kHz", "F9FF F9FF 9CFF 0A"},
  {TP,  EF::TI,  "20000",  160,  4,    2,    "20000.000", "500.000",  "97.561", "20.500 ms",   "48.780 Hz",   "60FF FCFF 9CFF 0C"},
  {PW,  EF::FRQ, "2000",   997,  997,  1,    "250.000",   "250.000",  "50.000", "500.000 us",  "2000.000 Hz", "1BFC 1BFC 9CFF 0A"},
  {PW,  EF::FRQ, "300000", 4,    4,    1,    "1.750",     "1.750",    "50.000", "3.500 us",    "285.714 kHz", "FCFF FCFF 9CFF 0A"},
  {TI,  EF::PW,  "20",     1997, 7997, 1,    "500.000",   "2000.000", "20.000", "2500.000 us", "400.000 Hz",  "33F8 C3E0 9CFF 0A"},
  {PER, EF::PW,  "25",     997,  2997, 1,    "250.000",   "750.000",  "25.000", "1000.000 us", "1000.000 Hz", "1BFC 4BF4 9CFF 0A"},
  {TI,  EF::PER, "3000",   1997, 9997, 1,    "500.000",   "2500.000", "16.667", "3000.000 us", "333.333 Hz",  "33F8 F3D8 9CFF 0A"},
  {PER, EF::TI,  "20000",  1997, 1997, 1,    "500.000",   "500.000",  "50.000", "1000.000 us", "1000.000 Hz", ""},
};
// clang-format on

// "F9FF 0A" -> {0xF9, 0xFF, 0x0A}.
TBytes Hex(const std::string& text) {
  TBytes bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

ruva::platform::TRadioButton* LockButton(TForm1& f, ELock l) {
  switch (l) {
    case ELock::TI:
      return f.RadioButtonLockTI;
    case ELock::TP:
      return f.RadioButtonLockTP;
    case ELock::PER:
      return f.RadioButtonLockPER;
    default:
      return f.RadioButtonLockPW;
  }
}

TEST(WorkedExamples, CountsRangeFieldsAndStartCommand) {
  for (const TExample& x : kExamples) {
    SCOPED_TRACE(std::string(x.entry) + " into " + std::to_string(static_cast<int>(x.field)));
    test::TPulseRig rig;
    TForm1& f = rig.Make();
    LockButton(f, x.lock)->click();
    test::TPulseRig::Paste(f.Field(x.field), x.entry);
    const TBytes command = Hex(x.command);
    const bool refused = command.empty();
    if (refused) {
      EXPECT_EQ(f.EditTI->Color(), kYellow);
      EXPECT_EQ(f.EditTP->Color(), kYellow);
      EXPECT_EQ(f.State.SettingsInvalid, 1);
      EXPECT_FALSE(f.ButtonSTART->isEnabled());
    } else {
      EXPECT_EQ(f.Field(x.field)->Color(), kWindow);
    }
    RefreshAll(f);
    EXPECT_EQ(f.State.CountTi, x.countTi);
    EXPECT_EQ(f.State.CountTp, x.countTp);
    EXPECT_EQ(f.State.TimerRange, x.range);
    EXPECT_EQ(f.Label1->text(), x.range == 2 ? "**" : "*");
    EXPECT_EQ(f.EditTI->text(), x.ti);
    EXPECT_EQ(f.EditTP->text(), x.tp);
    EXPECT_EQ(f.EditPW->text(), x.pw);
    EXPECT_EQ(f.EditPER->text() + " " + f.LabelPERunits->text(), x.per);
    EXPECT_EQ(f.EditFRQ->text() + " " + f.LabelFRQunits->text(), x.frq);

    rig.WhenStarted([&f] { f.ButtonBREAK->click(); });
    f.ButtonSTARTClick();
    EXPECT_EQ(rig.LastCommand(), command);
    EXPECT_EQ(f.ButtonSTART->isEnabled(), !refused);
  }
}

}  // namespace
}  // namespace ruva::pulsegen
