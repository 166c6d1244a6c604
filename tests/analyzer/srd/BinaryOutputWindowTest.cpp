// Decoder View > "Binary Output...": the uart decoder's rx bytes of a known
// line as a hex dump, saved as raw bytes; and the window's words when no
// decoder is chosen.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "analyzer/files/FilesFixture.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/window/BinaryOutputWindow.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/DecoderViewWindow.h"

namespace ruva::analyzer {
namespace {

using namespace ruva::analyzer::test;

class BinaryOutput : public ruva::test::FilesFixture {
 protected:
  // Goes the way of the user: the menu action opens the decoder view, and its button opens the
  // window. The checks are EXPECT because ASSERT needs a function that returns void.
  TBinaryOutputWindow& Open() {
    form->DecoderView1->trigger();
    auto* view = form->findChild<TDecoderViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(view, nullptr);
    view->Binary->click();
    auto* w = view->findChild<TBinaryOutputWindow*>();
    EXPECT_NE(w, nullptr);
    return *w;
  }
};

TEST_F(BinaryOutput, TheUartRxBytesAsAHexDumpAndSavedRaw) {
  MakeFiles();
  TLineWriter line(2, 10);
  // 200 us of idle high, 20 samples at 10 us, so that the start bit of 'O' is a falling edge.
  line.Hold(true, 200);
  for (char c : std::string("OK\r\n")) line.UartByte(static_cast<std::uint8_t>(c), 9600);
  const TAnalyzerState s = CaptureOf(line.Samples(), 3);
  // Only the samples are copied; the clock settings of the form's state are not touched here.
  form->State.Samples = s.Samples;
  form->RedrawView(form->State.ViewFirst, form->State.ViewLast);
  // An empty text from Set() means the choice was taken. rx is channel 2 because the line writer
  // above drives bit 2.
  ASSERT_EQ(form->DecoderChoices().Set(
                srd::ChoiceOf({{{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 2}}}}})),
            "");
  TBinaryOutputWindow& w = Open();
  EXPECT_TRUE(w.isVisible());
  ASSERT_FALSE(w.Streams().empty()) << w.Status->text().toStdString();
  const srd::TBinaryStream& rx = w.Streams().front();
  EXPECT_EQ(rx.instance, "uart-1");
  EXPECT_EQ(rx.bytes, (std::vector<std::uint8_t>{'O', 'K', '\r', '\n'}));
  EXPECT_TRUE(w.Stream->currentText().startsWith("uart-1, binary class 0: 4 bytes"))
      << w.Stream->currentText().toStdString();
  // CR and LF show as dots in the text column, and the short row is padded up to it.
  EXPECT_EQ(w.Dump->toPlainText().toStdString(),
            "00000000  4f 4b 0d 0a                                       |OK..|\n");
  // Queued before the click, because the click is what asks for the file name.
  dialogs.answers.push_back(QString::fromStdString(dir.File("rx.bin")));
  w.SaveAs->click();
  // Read in binary mode, so that no platform turns the CR LF into a single newline.
  std::ifstream in(dir.File("rx.bin"), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "OK\r\n");
}

// The window still opens without a choice, but has no stream to list and nothing to save.
TEST_F(BinaryOutput, SaysSoWhenNoDecoderIsChosen) {
  MakeFiles();
  TBinaryOutputWindow& w = Open();
  EXPECT_TRUE(w.Streams().empty());
  EXPECT_TRUE(w.Status->text().contains("No protocol decoder is chosen"));
  EXPECT_FALSE(w.SaveAs->isEnabled());
}

}  // namespace
}  // namespace ruva::analyzer
