// The window after start-up, with and without the port, and where the port
// comes from.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "pulsegen/PulseFormFixture.h"
#include "pulsegen/TimingModel.h"
#include "pulsegen/window/FormView.h"
#include "pulsegen/window/Look.h"

namespace ruva::pulsegen {
namespace {

using ruva::platform::TLedColor;

// Checks the generator window right after start-up, over a fake serial port whose calls are
// logged. The first two tests call Make, which shows the window and runs FormActivate, and then
// compare it with one shared list of expected texts, colours and state values, because a port that
// fails to open must leave the same window. The last test takes only the device list from the
// fixture and builds its own window, port, boxes and folder for each RUVA.CFG content.
class Startup : public test::PulseFormFixture {
 protected:
  // Everything the window shows after start-up, whether or not the port opened.
  void ExpectStartupWindow(TForm1& f) {
    EXPECT_EQ(f.windowTitle(), "Vibrax v0.01/ra");
    // The two disabled fields go with the checks further down: EditPW is the locked value and
    // EditTN belongs to the burst mode, which is off.
    struct TField {
      ruva::platform::TEnhancedEdit* edit;
      const char* text;
      bool enabled;
    } fields[] = {{f.EditTI, "500.000", true},   {f.EditTP, "500.000", true},
                  {f.EditPW, "50.000", false},   {f.EditPER, "1000.000", true},
                  {f.EditFRQ, "1000.000", true}, {f.EditTN, "100", false}};
    for (const auto& x : fields) {
      SCOPED_TRACE(x.edit->objectName().toStdString());
      EXPECT_EQ(x.edit->text(), x.text);
      EXPECT_EQ(x.edit->isEnabled(), x.enabled);
      EXPECT_EQ(x.edit->Color(), x.enabled ? kWindow : kSilver);
    }
    EXPECT_EQ(f.LabelPERunits->text(), "us");
    EXPECT_EQ(f.LabelFRQunits->text(), "Hz");
    EXPECT_EQ(f.Label1->text(), "*");
    EXPECT_TRUE(f.RadioButtonLockPW->isChecked());
    EXPECT_FALSE(f.RadioButtonLockTI->isChecked() || f.RadioButtonLockTP->isChecked() ||
                 f.RadioButtonLockPER->isChecked());
    EXPECT_FALSE(f.CheckBoxBURST->isChecked());
    EXPECT_EQ(f.LabelBURST->text(), "CONT.");
    EXPECT_EQ(f.LabelDisplayMode->text(), "Ti");
    // The display pads to the left: two spaces stand before the seven characters of 500.000.
    EXPECT_EQ(ruva::platform::LedCellsText(f.LEDDisplay1->Cells()), "  500.000");
    EXPECT_EQ(f.LabelDisplayUnits->text(), "us");
    EXPECT_EQ(f.Label3->text(), "NoConnect");
    EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
    EXPECT_FALSE(f.LED1->Lit());
    EXPECT_TRUE(f.ButtonSTART->isEnabled());
    EXPECT_FALSE(f.ButtonBREAK->isEnabled());
    EXPECT_FALSE(f.Timer1->isActive());

    const TPulseGenState& s = f.State;
    EXPECT_EQ(s.Running, 0);
    EXPECT_EQ(s.ByteReceived, 0);
    EXPECT_EQ(s.SettingsInvalid, 0);
    // Ti is 500 us, and in range 1 the count is 4 x 500 - 3 = 1997. The coarse count is 500 / 125
    // = 4. CountTi and CountTp below equal the fine counts because TimerRange is 1.
    EXPECT_EQ(s.FineCountTi, 1997);
    EXPECT_EQ(s.CoarseCountTi, 4);
    EXPECT_EQ(s.FineCountTp, 1997);
    EXPECT_EQ(s.CoarseCountTp, 4);
    EXPECT_EQ(s.CountTi, 1997);
    EXPECT_EQ(s.CountTp, 1997);
    EXPECT_EQ(s.BurstCount, 100);
    EXPECT_EQ(s.PrevCountTi, 1);
    EXPECT_EQ(s.PrevCountTp, 1);
    EXPECT_EQ(s.ModeByte, 0);
    EXPECT_EQ(s.TimerRange, 1);
    EXPECT_EQ(s.StatusByte, 0);
    EXPECT_EQ(s.Ti, 500);
    EXPECT_EQ(s.Tp, 500);
    // Derived from Ti and Tp: the period is 500 + 500 = 1000 us, the pulse width 100 x 500 / 1000
    // = 50 percent and the frequency 1000000 / 1000 = 1000 Hz.
    EXPECT_EQ(s.Per, 1000);
    EXPECT_EQ(s.Pw, 50);
    EXPECT_EQ(s.Frq, 1000);
    for (EValueField x : kValueFields) EXPECT_EQ(ChangeGuard(f.State, x), 1);
    EXPECT_EQ(s.DisplayMode, 1);
  }
};

TEST_F(Startup, WithThePortOpenTheInstrumentIsResetAndTheDefaultPulseIsReady) {
  TForm1& f = Make();
  ExpectStartupWindow(f);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(port.openDevice, "/dev/ttyS0");  // COM1 without RUVA.CFG
  EXPECT_EQ(port.openedWith.inBufSize, 2048);
  // The whole log is compared, so one more call of any logged kind, or another order, fails the
  // test.
  const std::vector<std::string> reset{"open /dev/ttyS0", "dtr 0", "dtr 1", "rts 1"};
  EXPECT_EQ(port.log, reset) << "the reset pulse without a flush, and nothing sent";
  // The ticks were counted while Make ran start-up, so the wait is already over here. Only a lower
  // bound is checked.
  EXPECT_GE(f.State.TimerTicks, 6);
  EXPECT_FALSE(dir.Exists("RUVA.CFG")) << "the generator never writes it";
}

TEST_F(Startup, WithoutThePortOneBoxAndTheSameWindow) {
  // This must come before Make, which opens the port through FormActivate.
  port.devices.clear();
  TForm1& f = Make();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Interface not available!");
  EXPECT_EQ(boxes.shown[0].caption, "COM-Port Error");
  EXPECT_EQ(boxes.shown[0].icon, ruva::platform::TBoxIcon::Error);
  ExpectStartupWindow(f);
  // With no port there is no reset to wait for, so the tick count stays at zero.
  EXPECT_EQ(f.State.TimerTicks, 0);

  f.ButtonSTART->click();  // sends nothing and changes nothing
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(f.Label3->text(), "NoConnect");
  EXPECT_EQ(f.LED1->Color(), TLedColor::lcYellow);
  f.CheckBoxBURST->click();
  EXPECT_EQ(f.LabelBURST->text(), "BURST");
  EXPECT_TRUE(port.sent.empty());
}

TEST_F(Startup, ThePortComesFromTheLinkConfigurationRead) {
  // The first byte of the file picks the port, counted from 0: 2 gives the third device, and in
  // the two-byte case the 3 is ignored. An empty file acts like a missing one. 7 matches no
  // device, so nothing is opened and one box appears.
  struct TCase {
    const char* cfg;  // nullptr: no file
    const char* device;
    std::size_t boxes;
  } cases[] = {{nullptr, "/dev/ttyS0", 0},
               {"", "/dev/ttyS0", 0},
               {"\x02", "/dev/ttyS2", 0},
               {"\x01\x03", "/dev/ttyS1", 0},
               {"\x07", "", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // Declared before the form, which gets pointers to the boxes and the port, so that they
    // outlive it.
    test::TRecordedBoxes caseBoxes;
    ruva::test::TTempDir caseDir;
    if (c.cfg) caseDir.Write("RUVA.CFG", c.cfg);
    ruva::test::TFakeSerialPort casePort;
    casePort.devices = port.devices;
    TForm1Deps deps{
        .port = &casePort, .boxes = &caseBoxes, .workDir = caseDir.Path(), .tickIntervalMs = 1};
    TForm1 f(deps);
    f.FormActivate();
    EXPECT_EQ(casePort.openDevice, c.device);
    EXPECT_EQ(caseBoxes.shown.size(), c.boxes);
    // Closed before the file is checked, so that a write on closing would be noticed too.
    f.close();
    EXPECT_EQ(caseDir.Exists("RUVA.CFG"), c.cfg != nullptr);
    if (c.cfg) {
      EXPECT_EQ(caseDir.Read("RUVA.CFG"), c.cfg) << "the generator never writes it";
    }
  }
}

}  // namespace
}  // namespace ruva::pulsegen
