// RUVA21 FILE: the file of the command line, opened once start-up is done, as
// Load opens a capture file and as Import (with its defaults, no dialog)
// opens a recording.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "analyzer/files/Export.h"
#include "analyzer/files/FilesFixture.h"
#include "analyzer/window/ImportDialog.h"

namespace ruva::analyzer {
namespace {

// Fails the test if asked: a file of the command line shows no import dialog.
class TNoChooser : public files::IImportChooser {
 public:
  int calls = 0;
  std::optional<files::TImportChoice> Choose(QWidget*, const files::TRecording&,
                                             const QString&) override {
    ++calls;
    return std::nullopt;
  }
};

class OpenGivenFile : public test::FilesFixture {
 protected:
  TNoChooser chooser;

  // A capture file with a counting pattern, saved by a window of its own.
  std::string SavedCapture() {
    TForm1& f = MakeFiles();
    for (int i = 0; i < kSampleCount; ++i) f.State.Samples[i] = static_cast<std::uint8_t>(i * 7);
    SaveAs(dir.File("given.DAT"));
    EXPECT_TRUE(boxes.shown.empty());
    form.reset();
    dialogs.presets.clear();
    return dir.File("given.DAT");
  }
};

TEST_F(OpenGivenFile, ACaptureFileIsLoadedOnceStartUpIsDone) {
  const std::string path = SavedCapture();
  TForm1& f = MakeFiles(false);
  f.OpenAfterStartup(QString::fromStdString(path));
  EXPECT_EQ(f.State.Samples[1], 0) << "not before start-up";
  f.FormActivate();
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(f.State.Samples[1], 7);
  EXPECT_EQ(f.State.Samples[100], static_cast<std::uint8_t>(700));
  EXPECT_TRUE(f.windowTitle().endsWith(QString::fromStdString(path)));
  EXPECT_TRUE(dialogs.presets.empty()) << "no dialog was asked";
  // Load's dialog afterwards is the user's again.
  dialogs.answers.push_back(QString());
  f.Load1Click();
  EXPECT_EQ(dialogs.presets.size(), 1u);
}

TEST_F(OpenGivenFile, ARecordingIsImportedWithTheImportDefaults) {
  TAnalyzerState source;
  for (int i = 0; i < kSampleCount; ++i) source.Samples[i] = static_cast<std::uint8_t>((i / 8) & 3);
  source.SampleTime = 10;
  dir.Write("bus.vcd", files::VcdText(CaptureOf(source)));
  importChooser = &chooser;
  TForm1& f = MakeFiles();
  f.OpenAfterStartup(QString::fromStdString(dir.File("bus.vcd")));
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(chooser.calls, 0);
  EXPECT_TRUE(f.State.Remarks.Str().starts_with("imported from bus.vcd"));
  EXPECT_EQ(f.windowTitle(), "RuVA v0.21/ra  imported from bus.vcd");
  EXPECT_NE(f.State.Samples, TAnalyzerState().Samples);
}

TEST_F(OpenGivenFile, AFileThatIsNoCaptureGetsLoadsBox) {
  dir.Write("notes.txt", "not a capture");
  TForm1& f = MakeFiles();
  const QString title = f.windowTitle();
  f.OpenAfterStartup(QString::fromStdString(dir.File("notes.txt")));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("notes.txt")) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(f.windowTitle(), title);
  // A missing one is named too, and nothing else changes.
  f.OpenAfterStartup(QString::fromStdString(dir.File("gone.DAT")));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_TRUE(boxes.shown[1].text.contains("gone.DAT"));
}

}  // namespace
}  // namespace ruva::analyzer
