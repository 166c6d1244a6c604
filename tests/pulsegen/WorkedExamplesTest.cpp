// The worked examples of the timing model, through the window: one change of
// a field's whole text under a lock, RefreshAll, then START.
#include <QLabel>
#include <QPushButton>

#include "pulsegen/window/Entry.h"
#include "pulsegen/window/Look.h"
#include "pulsegen/PulseFormFixture.h"

namespace ruva::pulsegen {
namespace {

using EF = EValueField;
using test::TBytes;

struct TExample {
  ELock lock;
  EF field;
  const char* entry;
  std::int32_t countTi, countTp;
  int range;
  // Texts of EditTI, EditTP, EditPW, EditPER, EditFRQ after RefreshAll, and
  // the unit labels of the period and the frequency.
  const char* ti;
  const char* tp;
  const char* pw;
  const char* per;
  const char* perUnits;
  const char* frq;
  const char* frqUnits;
  TBytes command;  // empty: START refused
};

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
  const TExample examples[] = {
      {ELock::PW,
       EF::TI,
       "2.6",
       7,
       7,
       1,
       "2.500",
       "2.500",
       "50.000",
       "5.000",
       "us",
       "200.000",
       "kHz",
       {0xF9, 0xFF, 0xF9, 0xFF, 0x9C, 0xFF, 0x0A}},
      {ELock::TP,
       EF::TI,
       "20000",
       160,
       4,
       2,
       "20000.000",
       "500.000",
       "97.561",
       "20.500",
       "ms",
       "48.780",
       "Hz",
       {0x60, 0xFF, 0xFC, 0xFF, 0x9C, 0xFF, 0x0C}},
      {ELock::PW,
       EF::FRQ,
       "2000",
       997,
       997,
       1,
       "250.000",
       "250.000",
       "50.000",
       "500.000",
       "us",
       "2000.000",
       "Hz",
       {0x1B, 0xFC, 0x1B, 0xFC, 0x9C, 0xFF, 0x0A}},
      {ELock::PW,
       EF::FRQ,
       "300000",
       4,
       4,
       1,
       "1.750",
       "1.750",
       "50.000",
       "3.500",
       "us",
       "285.714",
       "kHz",
       {0xFC, 0xFF, 0xFC, 0xFF, 0x9C, 0xFF, 0x0A}},
      {ELock::TI,
       EF::PW,
       "20",
       1997,
       7997,
       1,
       "500.000",
       "2000.000",
       "20.000",
       "2500.000",
       "us",
       "400.000",
       "Hz",
       {0x33, 0xF8, 0xC3, 0xE0, 0x9C, 0xFF, 0x0A}},
      {ELock::PER,
       EF::PW,
       "25",
       997,
       2997,
       1,
       "250.000",
       "750.000",
       "25.000",
       "1000.000",
       "us",
       "1000.000",
       "Hz",
       {0x1B, 0xFC, 0x4B, 0xF4, 0x9C, 0xFF, 0x0A}},
      {ELock::TI,
       EF::PER,
       "3000",
       1997,
       9997,
       1,
       "500.000",
       "2500.000",
       "16.667",
       "3000.000",
       "us",
       "333.333",
       "Hz",
       {0x33, 0xF8, 0xF3, 0xD8, 0x9C, 0xFF, 0x0A}},
      {ELock::PER,
       EF::TI,
       "20000",
       1997,
       1997,
       1,
       "500.000",
       "500.000",
       "50.000",
       "1000.000",
       "us",
       "1000.000",
       "Hz",
       {}},
  };
  for (const TExample& x : examples) {
    SCOPED_TRACE(std::string(x.entry) + " into " + std::to_string(static_cast<int>(x.field)));
    test::TPulseRig rig;
    TForm1& f = rig.Make();
    LockButton(f, x.lock)->click();
    test::TPulseRig::Paste(f.Field(x.field), x.entry);
    const bool refused = x.command.empty();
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
    EXPECT_EQ(f.EditPER->text(), x.per);
    EXPECT_EQ(f.LabelPERunits->text(), x.perUnits);
    EXPECT_EQ(f.EditFRQ->text(), x.frq);
    EXPECT_EQ(f.LabelFRQunits->text(), x.frqUnits);

    rig.WhenStarted([&f] { f.ButtonBREAK->click(); });
    f.ButtonSTARTClick();
    EXPECT_EQ(rig.LastCommand(), x.command);
    EXPECT_EQ(f.ButtonSTART->isEnabled(), !refused);
  }
}

}  // namespace
}  // namespace ruva::pulsegen
