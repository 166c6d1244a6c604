// The window's one decoder choice: RUVA.DEC read when the store is made,
// written when the choice changes, and a signal for every change.
#include <gtest/gtest.h>

#include "analyzer/window/DecoderChoiceStore.h"
#include "support/TempDir.h"

namespace ruva::analyzer {
namespace {

struct DecoderChoiceStoreTest : ::testing::Test {
  ruva::test::TTempDir dir;
  const std::string path = dir.File(srd::kChoiceFileName);
  const srd::TDecoderChoice uart = srd::ChoiceOf({{{"uart", {}, {{"rx", 2}}}}});
  int changes = 0;
  void Count(TDecoderChoiceStore& store) {
    QObject::connect(&store, &TDecoderChoiceStore::Changed, [this] { ++changes; });
  }
};

TEST_F(DecoderChoiceStoreTest, ReadsTheFileOnceAndWritesEachChange) {
  {
    TDecoderChoiceStore store(path);
    Count(store);
    EXPECT_TRUE(store.Choice().stacks.empty());
    EXPECT_EQ(store.LoadProblem(), "");
    EXPECT_FALSE(dir.Exists(srd::kChoiceFileName));  // nothing chosen, nothing written
    ASSERT_EQ(store.Set(uart), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dir.Read(srd::kChoiceFileName), srd::ChoiceText(uart));
    // The same choice again: no signal, no write (an edit of the file stays).
    dir.Write(srd::kChoiceFileName, "decoder i2c\n");
    ASSERT_EQ(store.Set(uart), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dir.Read(srd::kChoiceFileName), "decoder i2c\n");
  }
  // The next start reads what the file holds then; later edits are not seen.
  TDecoderChoiceStore store(path);
  ASSERT_EQ(store.Choice().stacks.size(), 1u);
  EXPECT_EQ(store.Choice().stacks[0].decoders[0].setup.id, "i2c");
  dir.Write(srd::kChoiceFileName, "");
  EXPECT_EQ(store.Choice().stacks.size(), 1u);
  // The empty choice is a choice: written as an empty file.
  ASSERT_EQ(store.Set({}), "");
  EXPECT_TRUE(store.Choice().stacks.empty());
  EXPECT_TRUE(dir.Exists(srd::kChoiceFileName));
  EXPECT_EQ(dir.Read(srd::kChoiceFileName), "");
}

TEST_F(DecoderChoiceStoreTest, ADamagedFileIsKeptUntilAChoiceIsMade) {
  dir.Write(srd::kChoiceFileName, "decoder uart\ncolour red\n");
  TDecoderChoiceStore store(path);
  Count(store);
  EXPECT_TRUE(store.Choice().stacks.empty());
  EXPECT_NE(store.LoadProblem().find(path), std::string::npos) << store.LoadProblem();
  EXPECT_NE(store.LoadProblem().find("colour red"), std::string::npos) << store.LoadProblem();
  EXPECT_EQ(dir.Read(srd::kChoiceFileName), "decoder uart\ncolour red\n");
  // Even the empty choice replaces it: the user chose it.
  ASSERT_EQ(store.Set({}), "");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(store.LoadProblem(), "");
  EXPECT_EQ(dir.Read(srd::kChoiceFileName), "");
}

TEST_F(DecoderChoiceStoreTest, AFileThatCannotBeWrittenStillChangesTheChoice) {
  TDecoderChoiceStore store(dir.File("gone/RUVA.DEC"));
  Count(store);
  const std::string why = store.Set(uart);
  EXPECT_NE(why.find("gone/RUVA.DEC"), std::string::npos) << why;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(srd::ChoiceText(store.Choice()), srd::ChoiceText(uart));
}

}  // namespace
}  // namespace ruva::analyzer
