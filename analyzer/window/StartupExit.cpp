/*
 * Sets the analyzer window to its starting state and shuts it down again, both through the form's
 * State, controls and link. Start-up applies the settings, resets the capture state, draws, and
 * selects the port last. Exit closes the port first and the window last, even when the port choice
 * could not be stored.
 */
#include "analyzer/window/StartupExit.h"

#include <QOperatingSystemVersion>
#include <QPushButton>
#include <cstdio>

#include "analyzer/Unit21.h"
#include "analyzer/acquisition/ModeRules.h"
#include "analyzer/window/CaptureSettings.h"
#include "analyzer/window/LinkWiring.h"

namespace ruva::analyzer {

double PlatformHostVersion() {
  const auto v = QOperatingSystemVersion::current();
  // Returns the threshold itself: RunStartup compares with a strict less-than, so equality already
  // counts as modern.
  if (v.type() != QOperatingSystemVersion::Windows) return kModernHostVersion;
  return HostVersionFrom(static_cast<std::uint8_t>(v.majorVersion()),
                         static_cast<std::uint8_t>(v.minorVersion()));
}

void RunStartup(TForm1& f) {
  f.setWindowTitle(kAnalyzerCaption);
  const TShownSettings startup = StartupSettings();
  ApplySourceMode(f, TSourceMode::InternalClock);  // the clock list has no selection yet
  ApplyClockIndex(f, startup.ClockIndex);
  f.State.TimeUnit = "us";
  ApplyPreTriggerIndex(f, startup.PreTriggerIndex);
  ParseTriggerWord(f, startup.TriggerText);
  // Minor counts in hundredths: 3 and 10 give 3.1, below 3.95, so the font shrinks; 10 and 0 give
  // 10.0 and keep it.
  if (f.HostVersion() < kModernHostVersion) {
    QFont font = f.Edit_Triggerword->font();
    font.setPointSize(10);
    f.Edit_Triggerword->setFont(font);
  }
  f.State.Acquiring = 0;
  f.ButtonBreak->setEnabled(false);
  SetAutoRepeat(f, false);
  f.State.ScreenLock = 0;
  f.State.Samples.fill(0);
  f.State.ViewFirst = 0;
  // Last indices are inclusive, hence the minus one; the redraw below takes this range from State,
  // so it must be set first.
  f.State.ViewLast = kSampleCount - 1;
  f.State.Cursor1 = 0;
  f.State.Cursor2 = kSampleCount - 1;
  f.State.BufferFull = 0;
  f.State.DragActive = 0;
  f.State.CaptureFileName = "";
  f.State.RemarksEditing = 0;
  // The window paints itself before the port opens: the empty chart of 0..2047.
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);
  f.Pump().ProcessPending();
  if (const auto port = f.Link().ReadLinkConfig())
    SelectPort(f, *port);
  else
    SelectPort(f, kDesignPort);
}

void RunExit(TForm1& f) {
  f.Link().Close();
  f.State.Acquiring = 0;
  SetAutoRepeat(f, false);
  // A failed write shows no box; stderr says why the port choice is lost.
  if (!f.Link().WriteLinkConfig())
    std::fprintf(stderr, "RUVA21: %s could not be written; the chosen port is not kept\n",
                 f.Link().ConfigPath().c_str());
  f.close();
}

}  // namespace ruva::analyzer
