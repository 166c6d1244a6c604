// File > Export VCD... and Export CSV...: the same files as ruva-cli export.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProcess>

#include "analyzer/files/Export.h"
#include "analyzer/files/FilesFixture.h"

namespace ruva::analyzer {
namespace {

// Compares the window's two export commands with the command-line tool, and checks a failing
// writer and the place of the entries in the menu. Ready fills the samples with a varied pattern,
// and a save then gives the capture a name and a file. Each menu action takes its target from the
// queued dialog answers, while Cli exports the saved file in a process of its own.
class ExportWindow : public test::FilesFixture {
 protected:
  TForm1& Ready() {
    TForm1& f = MakeFiles();
    for (int i = 0; i < kSampleCount; ++i)
      f.State.Samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 / 11);
    return f;
  }
  std::string Cli(const std::string& capture, const char* option, const std::string& out) {
    QProcess cli;
    cli.start(RUVA_CLI_PATH,
              {"export", QString::fromStdString(capture), option, QString::fromStdString(out)});
    EXPECT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Read takes a name relative to the test folder, so the folder and the slash are cut off. The
    // output path must therefore lie directly under that folder.
    return dir.Read(out.substr(dir.Path().size() + 1));
  }
};

TEST_F(ExportWindow, WritesWhatRuvaCliWritesForTheSameCapture) {
  TForm1& f = Ready();
  test::FormFixture::Choose(f.ComboBox1, 2);  // "  5 us": a period VCD cannot name
  // The save has to come first: the tool reads the capture from disk, and the dialog's preset is
  // built from the capture's name.
  SaveAs(dir.File("cap.DAT"));
  for (auto [action, option, name] : {std::tuple{f.ExportVCD1, "--vcd", "cap.vcd"},
                                      std::tuple{f.ExportCSV1, "--csv", "cap.csv"}}) {
    SCOPED_TRACE(name);
    dialogs.answers.push_back(QString::fromStdString(dir.File(name)));
    action->trigger();
    EXPECT_EQ(dialogs.presets.back().toStdString(), dir.File(name)) << "named after the capture";
    const std::string fromWindow = dir.Read(name);
    EXPECT_FALSE(fromWindow.empty());
    const std::string fromCli =
        Cli(dir.File("cap.DAT"), option, dir.File(std::string("cli-") + name));
    if (action == f.ExportVCD1) {
      // The same dump; the header's comment names the program that wrote it.
      const auto firstLine = [](const std::string& t) { return t.substr(0, t.find('\n')); };
      EXPECT_EQ(firstLine(fromWindow), "$comment RUVA21 export, 2048 samples $end");
      EXPECT_EQ(firstLine(fromCli), "$comment ruva-cli export, 2048 samples $end");
      EXPECT_EQ(fromWindow.substr(fromWindow.find('\n')), fromCli.substr(fromCli.find('\n')));
    } else {
      EXPECT_EQ(fromWindow, fromCli);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExportWindow, AFailedWriteSaysSoAndCancelWritesNothing) {
  test::TFailingWriter failing;
  // The failing writer is put in place before Ready makes the window.
  writer = &failing;
  TForm1& f = Ready();
  f.ExportCSV1->trigger();  // cancelled: the queue has no answer
  EXPECT_EQ(failing.calls, 0);
  dialogs.answers.push_back(QString::fromStdString(dir.File("x.csv")));
  f.ExportCSV1->trigger();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("No space left on device"));
  // This capture was never saved, so the preset falls back to a fixed name.
  EXPECT_EQ(dialogs.presets.back(), "capture.csv");
}

TEST_F(ExportWindow, TheEntriesAreAGroupAboveExit) {
  TForm1& f = Ready();
  const QList<QAction*> items = f.File1->actions();
  const auto exit = items.indexOf(f.Exit1);
  ASSERT_EQ(exit, items.size() - 1) << "Exit stays the last entry";
  const auto vcd = items.indexOf(f.ExportVCD1);
  // indexOf gives -1 for a missing entry, which fails here. Exit is last and a different entry, so
  // vcd + 1 is still inside the list.
  ASSERT_GT(vcd, items.indexOf(f.Info1));
  EXPECT_TRUE(items[vcd - 1]->isSeparator());
  EXPECT_EQ(items[vcd + 1], f.ExportCSV1);
  EXPECT_TRUE(items[exit - 1]->isSeparator());
}

}  // namespace
}  // namespace ruva::analyzer
