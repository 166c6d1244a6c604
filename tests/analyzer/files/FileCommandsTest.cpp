// Load, Save and Info on a real window: what a round trip restores, what a
// bad file or a failed save leaves alone, and the remark editor.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/window/CaptureSettings.h"
#include "support/Unprivileged.h"

namespace ruva::analyzer {
namespace {

namespace fs = std::filesystem;
using ruva::platform::ItemIndex;

// Everything a load may change, as one text, so a difference shows itself.
std::string Snapshot(TForm1& f) {
  // Two snapshots are compared as strings, so a failed comparison prints both and the differing
  // field can be read off.
  const TAnalyzerState& s = f.State;
  std::ostringstream o;
  // The byte-sized fields go through int, because a stream would print them as characters.
  o << "mode " << int(s.SourceMode) << " tv " << int(s.TriggerValue) << " tm " << int(s.TriggerMask)
    << " div " << int(s.ClockDivider) << " range " << int(s.ClockRange) << " st " << s.SampleTime
    << " unit " << s.TimeUnit.Str() << " code " << int(s.PreTriggerCode) << " off "
    << s.PreTriggerOffset << " c1 " << s.Cursor1 << " c2 " << s.Cursor2 << " view " << s.ViewFirst
    << ".." << s.ViewLast << " file " << s.CaptureFileName.Str() << " remark [" << s.Remarks.Str()
    << "]";
  // The running sum depends on the order of the samples, so swapped values show up as well.
  // Unsigned overflow simply wraps.
  unsigned sum = 0;
  for (std::uint8_t b : s.Samples) sum = sum * 31 + b;
  o << " samples " << sum << " caption " << f.windowTitle().toStdString() << " field ["
    << f.Edit_Triggerword->text().toStdString() << "] lists " << int(ItemIndex(*f.ComboBox1)) << ","
    << int(ItemIndex(*f.ComboBox2)) << " buttons";
  // STATE keeps the edge buttons as they were; they are no part of a capture there.
  for (auto* b : {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4})
    o << (s.SourceMode == 5 ? '-' : b->isChecked() ? '1' : '0');
  for (auto* b : {f.RadioButton5, f.RadioButton6}) o << (b->isChecked() ? '1' : '0');
  o << " label8 " << f.Label8->text().toStdString();
  return o.str();
}

// A file that cannot be opened gives an empty string, which then differs from the expected bytes.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Directory iteration has no defined order, so the names are sorted. Expected lists must be given
// in sorted order too.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using test::TUnprivileged;

// Base fixture with a window ready before the test body runs. The tests share one pattern:
// Captured sets known values, SaveAs writes them, Disturb overwrites them, and LoadFrom has to
// bring them back.
class FileCommands : public test::FilesFixture {
 protected:
  // Made while the fixture is constructed, so a derived fixture cannot change what the window is
  // built with. WriterFails starts from FilesFixture for that reason.
  TForm1& f = MakeFiles();

  // A capture the user took: samples, cursors, view and a remark.
  void Captured() {
    for (std::size_t i = 0; i < f.State.Samples.size(); ++i)
      f.State.Samples[i] = static_cast<std::uint8_t>(i * 13 + 7);
    // Cursor 1 lies to the right of cursor 2 on purpose: this order is valid and must survive the
    // round trip.
    f.State.Cursor1 = 1500;
    f.State.Cursor2 = 20;
    f.State.ViewFirst = 16;
    f.State.ViewLast = 1039;
    f.State.Remarks = "probe on J3\r\nsecond line";
  }
  // Something else entirely, so a load has to restore every field.
  void Disturb() {
    ApplySourceMode(f, 2);
    f.State.Samples.fill(0);
    f.State.Cursor1 = f.State.Cursor2 = 7;
    f.State.ViewFirst = 0;
    f.State.ViewLast = 2047;
    f.State.Remarks = "other";
    // Position 6 is the one pre-trigger choice that no row of the round-trip table uses, so a load
    // that forgets the list is noticed.
    ApplyPreTriggerIndex(f, 6);
  }
  // Sends real key presses, so the text passes through the editor's own handling and its length
  // limit. Only Latin-1 characters can be typed this way.
  void Type(const QString& text) {
    for (QChar c : text) QTest::keyClick(f.Memo1, c.toLatin1());
  }
};

// One way to set up the window before the save. The rows reach modes 0 to 5, each through the
// control a user would click.
struct TRoundTrip {
  const char* name;
  int mode;        // reached as the user would
  int clock, pre;  // list positions chosen first
  const char* word;
};

class SaveThenLoad : public FileCommands, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(SaveThenLoad, RestoresCaptureSettingsViewAndRemark) {
  const TRoundTrip& c = GetParam();
  // The lists and the word are set before the mode button is clicked. An external trigger puts its
  // own text into the field, so the X in those two rows does not last.
  Choose(f.ComboBox1, c.clock);
  Choose(f.ComboBox2, c.pre);
  f.Edit_Triggerword->setText(c.word);
  // Indexed by the source mode. Entry 0 is null because the window already starts in mode 0 and
  // needs no click.
  QWidget* buttons[] = {nullptr,        f.RadioButton3, f.RadioButton4,
                        f.RadioButton1, f.RadioButton2, f.RadioButton5};
  if (buttons[c.mode]) Click(buttons[c.mode]);
  ASSERT_EQ(f.State.SourceMode, c.mode);
  Captured();
  const std::string path = dir.File("round.DAT");
  SaveAs(path);
  ASSERT_TRUE(boxes.shown.empty());
  // Taken after the save, because saving changes the caption and the file name, and both are part
  // of the snapshot.
  const std::string before = Snapshot(f);
  EXPECT_EQ(f.windowTitle().toStdString(), "RuVA v0.21/ra  " + path);

  Disturb();
  LoadFrom(path);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Snapshot(f), before);
  EXPECT_EQ(f.State.CaptureFileName.Str(), path);

  // The Qt-free load (ruva-cli) derives the same state.
  const std::string bytes = Slurp(path);
  // The parser gets a view of the file's bytes, so the string holding them is kept in a variable
  // of its own.
  const auto parsed = files::ParseCaptureRecord(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(parsed.Record);
  TAnalyzerState cli;
  files::ApplyCaptureRecordToState(*parsed.Record, cli);
  cli.CaptureFileName = f.State.CaptureFileName.Str();
  TAnalyzerState& w = f.State;
  // Both loads start from the same record but take separate paths. Comparing the derived values
  // keeps the command-line tool and the window from drifting apart.
  EXPECT_EQ(std::tie(cli.TriggerValue, cli.TriggerMask, cli.ClockDivider, cli.ClockRange,
                     cli.SampleTime, cli.PreTriggerCode, cli.PreTriggerOffset, cli.SourceMode),
            std::tie(w.TriggerValue, w.TriggerMask, w.ClockDivider, w.ClockRange, w.SampleTime,
                     w.PreTriggerCode, w.PreTriggerOffset, w.SourceMode));
  EXPECT_EQ(cli.TimeUnit.Str(), w.TimeUnit.Str());
  // The settings worked out from the record must also match what the controls show, not only the
  // state behind them.
  const files::TRecordSettings shown = files::LoadedSettings(*parsed.Record);
  EXPECT_EQ(shown.TriggerText, LatinText(f.Edit_Triggerword->text()));
  EXPECT_EQ(shown.ClockIndex, ItemIndex(*f.ComboBox1));
  EXPECT_EQ(shown.PreTriggerIndex, ItemIndex(*f.ComboBox2));
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveThenLoad,
                         ::testing::Values(TRoundTrip{"internal", 0, 8, 4, "10X0HL1X"},
                                           TRoundTrip{"internalMs", 0, 12, 7, "01"},
                                           TRoundTrip{"extClockRising", 1, 5, 2, "1XXXXXXX"},
                                           TRoundTrip{"extClockFalling", 2, 3, 0, "XXXXXXX0"},
                                           TRoundTrip{"extTriggerRising", 3, 2, 3, "X"},
                                           TRoundTrip{"extTriggerFalling", 4, 13, 5, "X"},
                                           TRoundTrip{"state", 5, 6, 1, "XX01XXXX"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, ExternalTriggerCaptureStoresExtAndLoadsBackIntoItsMode) {
  Choose(f.ComboBox1, 3);  // " 10 us"
  Click(f.RadioButton2);   // ext. trigger, falling
  Captured();
  SaveAs(dir.File("ext.DAT"));
  const std::string bytes = dir.Read("ext.DAT");
  // The first ten bytes are the mode 4, the text length 8 and the eight characters of the field.
  // The mode is a byte of its own; the text alone would not tell rising from falling.
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x04\x08  EXT.  ", 10));

  Disturb();
  // Cleared so that the 0xFF values below can only come from the load.
  f.State.TriggerValue = f.State.TriggerMask = 0;
  LoadFrom(dir.File("ext.DAT"));
  EXPECT_EQ(f.State.SourceMode, 4);
  EXPECT_TRUE(f.RadioButton2->isChecked());
  EXPECT_EQ(f.Edit_Triggerword->text(), "  EXT.  ");
  // An X sets its bit in both value and mask, so a field holding no trigger word loads like eight
  // X.
  EXPECT_EQ(f.State.TriggerValue, 0xFF);
  EXPECT_EQ(f.State.TriggerMask, 0xFF);
  EXPECT_EQ(f.Label8->text(), "TRG.");
}

// Loading has to leave STATE and still end up with the file's list position and trigger word, with
// the controls usable again.
TEST_F(FileCommands, ATimingFileLoadedWhileStateIsShownKeepsItsOwnSettings) {
  Choose(f.ComboBox2, 4);  // "50,0 %"
  f.Edit_Triggerword->setText("0011XXXX");
  Captured();
  SaveAs(dir.File("timing.DAT"));
  Click(f.RadioButton5);  // STATE
  ASSERT_EQ(f.State.SourceMode, 5);
  LoadFrom(dir.File("timing.DAT"));
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_TRUE(f.RadioButton6->isChecked());
  EXPECT_EQ(ItemIndex(*f.ComboBox2), 4);
  // 50 % of 2048 samples is 1024.
  EXPECT_EQ(f.State.PreTriggerOffset, 1024);
  // The leftmost character is bit 7. 0011XXXX gives the value 0011 1111 and the mask 0000 1111,
  // since each X sets both bits.
  EXPECT_EQ(f.State.TriggerValue, 0x3F);
  EXPECT_EQ(f.State.TriggerMask, 0x0F);
  EXPECT_TRUE(f.Edit_Triggerword->isEnabled());
  EXPECT_TRUE(f.ComboBox1->isEnabled());
}

TEST_F(FileCommands, LoadReadsTheFirstRecordAndRefusesAShortOne) {
  Captured();
  SaveAs(dir.File("a.DAT"));
  const std::string record = dir.Read("a.DAT");
  // The record has a fixed size: 25 bytes of settings, 2048 samples, one length byte and 255 bytes
  // of remark. Offsets used further down, such as 2073 for the length byte, follow from this.
  ASSERT_EQ(record.size(), 2329u);
  Disturb();
  const std::string disturbed = Snapshot(f);

  dir.Write("short.DAT", record.substr(0, 2328));
  LoadFrom(dir.File("short.DAT"));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, ruva::platform::TBoxIcon::Error);
  EXPECT_TRUE(boxes.shown[0].text.contains("2328")) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(Snapshot(f), disturbed);

  // Bytes after the first record are ignored, so a file longer than one record loads normally.
  dir.Write("long.DAT", record + std::string(5000 - 2329, '\x07'));
  LoadFrom(dir.File("long.DAT"));
  // Still the one box of the short file: the long one added none.
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(f.State.Cursor1, 1500);
  EXPECT_EQ(f.State.Remarks.Str(), "probe on J3\r\nsecond line");
  EXPECT_EQ(f.State.CaptureFileName.Str(), dir.File("long.DAT"));
}

// Either a good record with one field overwritten, or a special kind of path that the test
// recognises by the row's name. For the special kinds the offset and the bytes are not used.
struct TBadFile {
  const char* name;
  std::size_t at;  // where the bad bytes go into a good record
  std::string bytes;
  const char* says;  // a part of the box text
};

class BadFile : public FileCommands, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(BadFile, GetsAMessageAndChangesNothing) {
  Captured();
  SaveAs(dir.File("good.DAT"));
  std::string record = dir.Read("good.DAT");
  Disturb();
  // A successful load redraws the view and thereby closes the pane. A pane that is still open at
  // the end shows that the refused file did not get that far.
  f.Info1Click();  // the pane stays as it is too
  const std::string before = Snapshot(f);
  // Cleared so that the count below covers this load alone.
  boxes.shown.clear();

  const TBadFile& c = GetParam();
  std::string path = dir.File("bad.DAT");
  if (std::string(c.name) == "empty") {
    dir.Write("bad.DAT", "");
  } else if (std::string(c.name) == "directory") {
    fs::create_directory(path);
  } else if (std::string(c.name) == "noReadPermission") {
    dir.Write("bad.DAT", record);
    fs::permissions(path, fs::perms::none);
  } else if (std::string(c.name) == "missing") {
    path = dir.File("nothing-here.DAT");
  } else {
    // As many bytes are replaced as are put in, so the record keeps its full length and is refused
    // for the field's value, not for its size.
    record.replace(c.at, c.bytes.size(), c.bytes);
    dir.Write("bad.DAT", record);
  }
  {
    // Root may read a file whatever its permission bits say, so the load runs under this guard.
    // The inner block ends it before the checks.
    TUnprivileged user;
    LoadFrom(path);
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains(c.says)) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(Snapshot(f), before);
  EXPECT_TRUE(f.Memo1->isVisible());
}

// Numbers are stored low byte first and read as signed 16-bit values: 00 08 is 2048, one past the
// last sample, and FF FF is -1. The viewOrder row overwrites two fields at once with 768 and 512,
// each valid by itself. Bytes that include a zero need the explicit length, or the string would
// end there.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFile,
    ::testing::Values(TBadFile{"empty", 0, "", "0 bytes"},
                      TBadFile{"sourceMode", 0, "\x06", "source mode 6"},
                      TBadFile{"triggerTextLength", 1, "\x09", "trigger text length 9"},
                      TBadFile{"clockIndex", 10, "\x0E", "clock index 14"},
                      TBadFile{"preTriggerIndex", 11, "\x08", "pre-trigger index 8"},
                      TBadFile{"cursor1", 12, std::string("\x00\x08", 2), "cursor 1 2048"},
                      TBadFile{"cursor2", 14, "\xFF\xFF", "cursor 2 -1"},
                      TBadFile{"viewFirst", 16, "\xFF\xFF", "view first -1"},
                      TBadFile{"viewLast", 18, std::string("\x00\x10", 2), "view last 4096"},
                      TBadFile{"viewOrder", 16, std::string("\x00\x03\x00\x02", 4),
                               "view first 768 is above view last"},
                      TBadFile{"directory", 0, "", "directory"},
                      TBadFile{"noReadPermission", 0, "", "ermission"},
                      TBadFile{"missing", 0, "", "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, AShortFileIsRefused) {
  // 2328 bytes: the record stops one byte short.
  Captured();
  SaveAs(dir.File("good.DAT"));
  dir.Write("short.DAT", dir.Read("good.DAT").substr(0, 2328));
  Disturb();
  const std::string before = Snapshot(f);
  LoadFrom(dir.File("short.DAT"));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Snapshot(f), before);
}

// No .DAT is appended, although the dialog's filter names that extension.
TEST_F(FileCommands, ANameWithoutExtensionIsUsedAsTyped) {
  SaveAs(dir.File("capture"));
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"capture"}));
  EXPECT_EQ(dir.Read("capture").size(), 2329u);
  EXPECT_EQ(dialogs.filters.back(), "RuVA-DataFiles|*.DAT");
}

TEST_F(FileCommands, CancelledDialogsChangeNothing) {
  const std::string before = Snapshot(f);
  // An empty answer stands for a cancelled dialog.
  dialogs.answers.push_back("");
  f.Save1Click();
  dialogs.answers.push_back("");
  f.Load1Click();
  EXPECT_EQ(Snapshot(f), before);
  EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST_F(FileCommands, SavePresetsTheFileNameAndOpenKeepsTheLastChoice) {
  SaveAs(dir.File("one.DAT"));
  SaveAs(dir.File("two.DAT"));
  // The presets are recorded in the order the dialogs opened. The first save has no name to offer,
  // and the second offers the name the first one gave.
  EXPECT_EQ(dialogs.presets[0], "");
  EXPECT_EQ(dialogs.presets[1].toStdString(), dir.File("one.DAT"));
  LoadFrom(dir.File("one.DAT"));
  dialogs.answers.push_back("");
  f.Load1Click();
  EXPECT_EQ(dialogs.presets.back().toStdString(), dir.File("one.DAT"));
}

// A save that fails leaves the old file byte for byte, no temporary file, and
// the name and caption as they were.
void ExpectNothingLost(TForm1& f, const test::TRecordedBoxes& boxes, const std::string& old,
                       const std::string& folder, const std::string& path,
                       const std::vector<std::string>& names) {
  // An ASSERT leaves only this helper, not the test that called it. The empty name and the plain
  // caption hold only if the window has not saved or loaded anything before.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, ruva::platform::TBoxIcon::Error);
  EXPECT_EQ(Slurp(path), old);
  EXPECT_EQ(Listing(folder), names);
  EXPECT_EQ(f.State.CaptureFileName.Str(), "");
  EXPECT_EQ(f.windowTitle(), "RuVA v0.21/ra");
}

class FailedSave : public FileCommands {
 protected:
  // Content of the file that the save would replace. Each test fills it before saving, and it is
  // what must still be on disk afterwards.
  std::string old;
  void ExpectNothingLost(const std::string& folder, const std::string& path,
                         const std::vector<std::string>& names) {
    // The namespace is spelled out because this method hides the free function of the same name.
    // Without it the call would look only at the method.
    analyzer::ExpectNothingLost(f, boxes, old, folder, path, names);
  }
};

TEST_F(FailedSave, IntoAReadOnlyFolder) {
  const std::string folder = dir.File("ro");
  fs::create_directory(folder);
  const std::string path = folder + "/old.DAT";
  old = std::string(2329, '\x01');
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(path, std::ios::binary) << old;
  // Without write permission on the folder no file can be created, renamed or removed in it,
  // whatever the permissions of old.DAT itself.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  Captured();
  {
    TUnprivileged user;
    SaveAs(path);
  }
  // Given back before the checks, so that the test folder can be cleaned up even if one of them
  // fails.
  fs::permissions(folder, fs::perms::owner_all);
  ExpectNothingLost(folder, path, {"old.DAT"});
}

TEST_F(FailedSave, OnAFullFileSystem) {
  const std::string folder = dir.File("tiny");
  fs::create_directory(folder);
  // Mounting needs privileges that a test run may lack, in which case the test is skipped.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=12k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here; WhenTheWriterFails covers the window";
  // Unmounts on every way out of the test, a failed ASSERT included, and before the fixture goes.
  // A detaching unmount works even while something in the folder is still open.
  struct TUnmount {
    std::string at;
    ~TUnmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder};
  const std::string path = folder + "/old.DAT";
  old = std::string(2329, '\x02');
  // The old capture is written while there is still room. Only then does the filler take the rest.
  std::ofstream(path, std::ios::binary) << old;
  {
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    // A short write means that the file system is full, and it ends the loop.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  Captured();
  SaveAs(path);
  ExpectNothingLost(folder, path, {"filler", "old.DAT"});
}

// The comma expression sets the writer first and makes the window second. The failing writer is
// declared above the window because members are initialised in that order.
class WriterFails : public test::FilesFixture {
 protected:
  test::TFailingWriter failing;
  TForm1& f = (writer = &failing, MakeFiles());
};

TEST_F(WriterFails, ShowsTheErrorAndKeepsNameAndCaption) {
  const std::string path = dir.File("old.DAT");
  const std::string old(2329, '\x03');
  dir.Write("old.DAT", old);
  SaveAs(path);
  // Exactly one attempt: a failed write is not repeated.
  EXPECT_EQ(failing.calls, 1);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_TRUE(boxes.shown[0].text.contains("No space left on device"));
  ExpectNothingLost(f, boxes, old, dir.Path(), path, {"old.DAT"});
}

// Save runs nested in a capture; with AUTO-REPT a test pattern is armed again
// and again, its mode (7, 8, 9) in SourceMode all the while. The file holds
// mode 0, to which the window returns after the pattern, and loads back.
class SaveDuringTestPattern : public FileCommands, public ::testing::WithParamInterface<int> {};

TEST_P(SaveDuringTestPattern, StoresModeZeroAndLoadsBack) {
  Captured();
  // Set directly in the state, as it would stand while a pattern is armed, without going through
  // the window's controls.
  f.State.SourceMode = static_cast<std::uint8_t>(GetParam());
  SaveAs(dir.File("p.DAT"));
  ASSERT_TRUE(boxes.shown.empty());
  EXPECT_EQ(dir.Read("p.DAT")[0], '\0');
  // The pattern has ended. Disturb then moves on to mode 2, so the 0 expected below comes from the
  // file.
  f.State.SourceMode = 0;
  Disturb();
  LoadFrom(dir.File("p.DAT"));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(f.State.SourceMode, 0);
  EXPECT_EQ(f.State.Cursor1, 1500);
}

INSTANTIATE_TEST_SUITE_P(Patterns, SaveDuringTestPattern, ::testing::Values(7, 8, 9));

TEST_F(FileCommands, SaveReplacesAnExistingFileWhole) {
  // Longer than a record on purpose: writing over it in place would leave the old tail behind, and
  // the size check would catch that.
  dir.Write("x.DAT", std::string(4000, 'z'));
  Captured();
  SaveAs(dir.File("x.DAT"));
  const std::string bytes = dir.Read("x.DAT");
  ASSERT_EQ(bytes.size(), 2329u);
  // Samples start at offset 25, so this is sample 1, with the value 1 * 13 + 7 = 20.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[25 + 1]), f.State.Samples[1]);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"x.DAT"}));
}

TEST_F(FileCommands, AnEmptyRemarkShowsRemarksAndIsNotStoredUnedited) {
  f.Info1Click();
  EXPECT_TRUE(f.Memo1->isVisible());
  EXPECT_FALSE(f.Memo1->isReadOnly());
  // The heading is only shown in the pane. The remark itself stays empty until the user edits the
  // text.
  EXPECT_EQ(f.Memo1->toPlainText(), "Remarks:");
  EXPECT_EQ(f.State.RemarksEditing, 1);
  EXPECT_EQ(f.State.Remarks.Str(), "");
  f.RedrawView(f.State.ViewFirst, f.State.ViewLast);  // closes the pane
  EXPECT_FALSE(f.Memo1->isVisible());
  SaveAs(dir.File("r.DAT"));
  // A length byte of 0 means that no remark is stored.
  EXPECT_EQ(dir.Read("r.DAT")[2073], '\0');
}

TEST_F(FileCommands, TheFirstEditTakesThePaneTextWithItsLineEnds) {
  f.Info1Click();
  QTextCursor c = f.Memo1->textCursor();
  c.movePosition(QTextCursor::End);
  f.Memo1->setTextCursor(c);
  QTest::keyClick(f.Memo1, Qt::Key_Return);
  Type("ab");
  // The first key press copies the whole pane, heading included. The editor's single line break
  // becomes CR LF in the remark.
  EXPECT_EQ(f.State.Remarks.Str(), "Remarks:\r\nab");
}

TEST_F(FileCommands, ARemarkOf255CharactersIsKeptAndNoMoreIsTaken) {
  f.State.Remarks = std::string(254, 'q');
  f.Info1Click();
  QTextCursor c = f.Memo1->textCursor();
  c.movePosition(QTextCursor::End);
  f.Memo1->setTextCursor(c);
  Type("ab");
  // One place is free: the a fills it and the b is refused. 255 is the most that the one-byte
  // length in the file can express.
  EXPECT_EQ(f.State.Remarks.Str(), std::string(254, 'q') + "a");
  EXPECT_EQ(f.Memo1->toPlainText().size(), 255);
  SaveAs(dir.File("r.DAT"));
  const std::string bytes = dir.Read("r.DAT");
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[2073]), 255);
  EXPECT_EQ(bytes.substr(2074, 255), std::string(254, 'q') + "a");
  QTest::keyClick(f.Memo1, Qt::Key_Backspace);  // shortening stays possible
  EXPECT_EQ(f.State.Remarks.Length(), 254u);
}

// A paste that does not fit whole is taken as far as it fits, where it was
// put; a line break counts two (CR LF, as stored).
struct TPasteCase {
  const char* name;
  int remarkLength;  // of 'q'
  int caret;
  const char* pasted;
  const char* taken;  // the part of the paste that the remark gets
};

class RemarkPaste : public FileCommands, public ::testing::WithParamInterface<TPasteCase> {};

// The remark is a run of one letter, so the expected text is that run with the accepted part
// inserted at the caret.
TEST_P(RemarkPaste, TakesWhatFitsAtTheCaret) {
  const TPasteCase& c = GetParam();
  f.State.Remarks = std::string(static_cast<std::size_t>(c.remarkLength), 'q');
  f.Info1Click();
  QTextCursor cursor = f.Memo1->textCursor();
  cursor.setPosition(c.caret);
  f.Memo1->setTextCursor(cursor);
  f.Memo1->insertPlainText(QString::fromLatin1(c.pasted));
  std::string expected(static_cast<std::size_t>(c.remarkLength), 'q');
  expected.insert(static_cast<std::size_t>(c.caret), c.taken);
  EXPECT_EQ(f.State.Remarks.Str(), expected);
  // The editor counts a line break as one position and the remark counts it as two, so the CR is
  // taken out. In LineBreakCountsTwo the caret moves from 252 to 254 while the remark grows by
  // three.
  EXPECT_EQ(f.Memo1->textCursor().position(), c.caret + QString(c.taken).remove('\r').size());
}

// With 250 characters there are five places left, so five of the ten are taken. At 253 the x fits
// but the break needs two places and has one; the y is dropped as well, because the paste ends at
// the first thing that does not fit. In StartingLikeTheText the paste begins with the surrounding
// letter, so the texts before and after do not reveal by themselves where it went in.
INSTANTIATE_TEST_SUITE_P(
    Table, RemarkPaste,
    ::testing::Values(TPasteCase{"AtTheEnd", 250, 250, "abcdefghij", "abcde"},
                      TPasteCase{"InTheMiddle", 250, 10, "abcdefghij", "abcde"},
                      TPasteCase{"StartingLikeTheText", 250, 10, "qqabcdefgh", "qqabc"},
                      TPasteCase{"LineBreakCountsTwo", 252, 252, "x\ny", "x\r\n"},
                      TPasteCase{"ALineBreakThatDoesNotFit", 253, 253, "x\ny", "x"},
                      TPasteCase{"NothingFits", 255, 100, "abc", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, InfoTwiceShowsTheSameRemarkAndALoadedOneAfterLoad) {
  f.State.Remarks = "first\r\nsecond";
  f.Info1Click();
  // Filling the pane again must not count as an edit: the stored CR LF stays, while the pane shows
  // a plain line break.
  f.Info1Click();
  EXPECT_EQ(f.Memo1->toPlainText(), "first\nsecond");
  EXPECT_EQ(f.State.Remarks.Str(), "first\r\nsecond");

  SaveAs(dir.File("r.DAT"));
  // Emptied so that the text shown at the end can only come from the file.
  f.State.Remarks = "";
  LoadFrom(dir.File("r.DAT"));
  EXPECT_FALSE(f.Memo1->isVisible());  // the load redraws the view
  f.Info1Click();
  EXPECT_EQ(f.Memo1->toPlainText(), "first\nsecond");
}

// The remark is code page 1252: the typographic characters that Latin-1 lacks
// are stored as their single bytes and read back as the same characters.
TEST_F(FileCommands, RemarkCharactersOfCodePage1252AreStoredAsTheirBytes) {
  f.Info1Click();
  // Selecting everything first makes the insertion replace the heading, which would otherwise
  // become part of the remark.
  f.Memo1->selectAll();
  f.Memo1->insertPlainText(
      QString::fromUtf8("\u20AC 5 \u201Eok\u201C \u2013 x\u2122 \u00E9 \u4E2D"));
  // One byte for each character, 17 in all. The last character has no place in the code page and
  // becomes a question mark as soon as it is entered, not at the save.
  const std::string bytes = "\x80 5 \x84ok\x93 \x96 x\x99 \xE9 ?";
  EXPECT_EQ(f.State.Remarks.Str(), bytes);
  SaveAs(dir.File("r.DAT"));
  // The file holds the length byte first, then the text.
  EXPECT_EQ(dir.Read("r.DAT").substr(2073, 1 + bytes.size()),
            static_cast<char>(bytes.size()) + bytes);

  f.State.Remarks = "";
  LoadFrom(dir.File("r.DAT"));
  f.Info1Click();
  EXPECT_EQ(f.Memo1->toPlainText(),
            QString::fromUtf8("\u20AC 5 \u201Eok\u201C \u2013 x\u2122 \u00E9 ?"));
}

TEST_F(FileCommands, ARemarkOfCodePageCharactersCountsOneEach) {
  f.State.Remarks = std::string(254, 'q');
  f.Info1Click();
  QTextCursor c = f.Memo1->textCursor();
  c.movePosition(QTextCursor::End);
  f.Memo1->setTextCursor(c);
  f.Memo1->insertPlainText(QString::fromUtf8("\u20AC\u20AC"));
  // In UTF-8 each of these characters takes three bytes, but the limit counts code page bytes. The
  // first one fills place 255 and the second is dropped.
  EXPECT_EQ(f.State.Remarks.Str(), std::string(254, 'q') + "\x80");
}

// The trigger field's text is code page 1252 in the file as well: a file of
// the original program shows its characters and saves back its own bytes.
TEST_F(FileCommands, TheTriggerTextKeepsItsCodePageBytesThroughLoadAndSave) {
  Captured();
  SaveAs(dir.File("a.DAT"));
  std::string record = dir.Read("a.DAT");
  // Replaces the length byte and the eight text bytes after it. The literal is split because a
  // digit right after the 08 would be read as part of the hex escape.
  record.replace(1, 9,
                 std::string("\x08"
                             "1\x80X0XXXX",
                             9));
  dir.Write("b.DAT", record);
  LoadFrom(dir.File("b.DAT"));
  EXPECT_EQ(f.Edit_Triggerword->text(), QString::fromUtf8("1\u20ACX0XXXX"));
  // Saved under a third name, so the bytes compared below were written by the window and not by
  // the test.
  SaveAs(dir.File("c.DAT"));
  EXPECT_EQ(dir.Read("c.DAT").substr(1, 9), std::string("\x08"
                                                        "1\x80X0XXXX",
                                                        9));
}

}  // namespace
}  // namespace ruva::analyzer
