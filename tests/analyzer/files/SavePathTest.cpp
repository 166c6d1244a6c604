// Save's file name: a path longer than the state's 255 bytes is kept whole
// for the next Save and the exports, and a saved link stays a link.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "analyzer/files/FilesFixture.h"

namespace ruva::analyzer {
namespace {

namespace fs = std::filesystem;

class SavePath : public test::FilesFixture {
 protected:
  TForm1& f = MakeFiles();
  // Opens the Save dialog and cancels it: the name it offered.
  QString OfferedBySave() {
    f.Save1Click();
    return dialogs.presets.back();
  }
};

TEST_F(SavePath, APathOver255BytesIsOfferedWholeByTheNextSave) {
  // Folders of two-byte characters, placed so that byte 255 falls inside one.
  std::string u;
  for (int i = 0; i < 100; ++i) u += "\xC3\xBC";  // ü
  std::string path = dir.Path() + "/" + u + "/" + u + "/" + u + ".DAT";
  if ((static_cast<unsigned char>(path[255]) & 0xC0) != 0x80)
    path = dir.Path() + "/a" + u + "/" + u + "/" + u + ".DAT";
  ASSERT_EQ(static_cast<unsigned char>(path[255]) & 0xC0, 0x80);
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_GT(path.size(), 600u);
  SaveAs(path);
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(fs::file_size(path), 2329u);

  const std::string& kept = f.State.CaptureFileName.Str();
  EXPECT_EQ(kept, path.substr(0, 254)) << "cut before the character, not inside it";
  EXPECT_EQ(QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size())).toStdString(),
            kept);
  EXPECT_EQ(OfferedBySave().toStdString(), path);
  EXPECT_EQ(f.windowTitle().toStdString(), "RuVA v0.21/ra  " + path);
  // The exports are named after the whole path too.
  f.ExportCSV1->trigger();
  EXPECT_EQ(dialogs.presets.back().toStdString(), path.substr(0, path.size() - 3) + "csv");
  // Loading it takes the whole name as well.
  LoadFrom(path);
  ASSERT_TRUE(boxes.shown.empty());
  EXPECT_EQ(OfferedBySave().toStdString(), path);
  // A name set in the state since (START clears it) is the one offered.
  f.State.CaptureFileName = "";
  EXPECT_EQ(OfferedBySave(), "");
}

TEST_F(SavePath, ANameOf255BytesIsSavedAndSavedOver) {
  const std::string name = std::string(251, 'w') + ".DAT";
  for (int i = 0; i < 2; ++i) {
    SaveAs(dir.File(name));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  }
  EXPECT_EQ(fs::file_size(dir.File(name)), 2329u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(SavePath, SavingThroughALinkKeepsTheLink) {
  test::TTempDir real;
  real.Write("kept.DAT", "old");
  fs::create_symlink(real.File("kept.DAT"), dir.File("kept.DAT"));
  SaveAs(dir.File("kept.DAT"));
  ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_TRUE(fs::is_symlink(dir.File("kept.DAT")));
  EXPECT_EQ(real.Read("kept.DAT").size(), 2329u);
  EXPECT_EQ(std::distance(fs::directory_iterator(real.Path()), {}), 1);
  // A link to a device is refused, and says why.
  fs::create_symlink("/dev/null", dir.File("null.DAT"));
  SaveAs(dir.File("null.DAT"));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains("Not a regular file"))
      << boxes.shown[0].text.toStdString();
  EXPECT_TRUE(fs::is_symlink(dir.File("null.DAT")));
}

}  // namespace
}  // namespace ruva::analyzer
