// The bad-input table of the two window programs, through their real serial
// backend: every file they read (RUVA.CFG, RUVA.PORTS, RuVA.TXT, a capture
// file) as empty, cut, oversized, random bytes, a directory, a FIFO and a
// device, and a RUVA.PORTS that names a directory, a FIFO or a device. Each
// ends in the program's message or its quiet fallback, never a hang, and no
// file in the folder changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "analyzer/Unit21.h"
#include "analyzer/files/FilesFixture.h"
#include "hardening/BadInput.h"
#include "platform/QtSerialPort.h"
#include "pulsegen/window/Takt_u01.h"
#include "support/RecordedBoxes.h"
#include "support/TempDir.h"

namespace ruva::test {
namespace {

// Devices that never exist, so no case can open a real serial port.
const std::string kNoDevices = "/nonexistent/ruva-com1\n/nonexistent/ruva-com2\n";
constexpr char kCom2 = '\x01';

enum class EInput { Config, Ports, Help, Capture, PortsNamesIt };

struct TCase {
  EInput input;
  EBadKind kind;
};

std::string CaseName(const TCase& c) {
  static const char* const names[] = {"RuvaCfg", "RuvaPorts", "RuvaTxt", "CaptureFile",
                                      "PortNamed"};
  return std::string(names[static_cast<int>(c.input)]) + "_" + BadKindName(c.kind);
}

// Prepares the folder for a case; returns the FIFO watcher if the case has one.
std::unique_ptr<TWatchedFifo> Prepare(const TTempDir& dir, const TCase& c,
                                      const std::string& record) {
  if (c.input != EInput::Config) dir.Write("RUVA.CFG", std::string(1, kCom2));
  if (c.input != EInput::Ports && c.input != EInput::PortsNamesIt)
    dir.Write("RUVA.PORTS", kNoDevices);
  if (c.input != EInput::Help) dir.Write("RuVA.TXT", "help\r\n");
  switch (c.input) {
    case EInput::Config:
      return MakeBad(c.kind, dir.File("RUVA.CFG"), std::string(1, kCom2), kCom2);
    case EInput::Ports:
      return MakeBad(c.kind, dir.File("RUVA.PORTS"), kNoDevices, '/');
    case EInput::Help:
      return MakeBad(c.kind, dir.File("RuVA.TXT"), "help\r\n", 'h');
    case EInput::Capture:
      return MakeBad(c.kind, dir.File("bad.DAT"), record, '\xFF');
    case EInput::PortsNamesIt:
      dir.Write("RUVA.PORTS", "/nonexistent/ruva-com1\n" + dir.File("named") + "\n");
      return MakeBad(c.kind, dir.File("named"), "", 0);
  }
  return nullptr;
}

// A serial port is opened without blocking (and then refused), so only a
// FIFO in place of a file must never be opened.
void ExpectNoFifoOpenedNothingChanged(const TCase& c, const TWatchedFifo* fifo, const TTempDir& dir,
                                      const std::map<std::string, std::string>& before) {
  if (fifo && c.input != EInput::PortsNamesIt) {
    EXPECT_FALSE(fifo->Opened()) << "a FIFO was opened: without a writer that hangs";
  }
  EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

class AnalyzerBadInput : public ::testing::TestWithParam<TCase> {};

TEST_P(AnalyzerBadInput, ClearAnswerNoHangNothingChanged) {
  const TCase c = GetParam();
  TTempDir dir;
  const auto fifo = Prepare(dir, c, GoodCaptureRecord());
  const auto before = FolderSnapshot(dir.Path());

  ruva::platform::TQtSerialPort port;
  TRecordedBoxes boxes;
  TQueuedDialogs dialogs;
  ruva::analyzer::TForm1Deps deps;
  deps.port = &port;
  deps.boxes = &boxes;
  deps.workDir = dir.Path();
  deps.tickIntervalMs = 1;
  deps.fileDialogs = &dialogs;
  ruva::analyzer::TForm1 f(deps);
  QTimer::singleShot(15000, &f, [&f] {
    ADD_FAILURE() << "a wait did not end";
    f.close();
  });
  f.show();
  f.FormActivate();
  EXPECT_FALSE(f.Link().IsOpen());
  EXPECT_TRUE(boxes.shown.empty()) << "start-up falls back without a word";

  // START: the one specified message for a port that does not open; a
  // RUVA.PORTS that could not be used is named in it.
  f.ButtonStart->click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  const bool portsUnusable =
      c.input == EInput::Ports && (c.kind == EBadKind::Oversized || c.kind == EBadKind::Directory ||
                                   c.kind == EBadKind::Fifo || c.kind == EBadKind::Device);
  const std::string shown = boxes.shown[0].text.toStdString();
  if (portsUnusable || (c.input == EInput::Ports && shown.size() > 32)) {
    EXPECT_EQ(shown.rfind("Please select another interface!\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(dir.File("RUVA.PORTS")), std::string::npos) << shown;
    EXPECT_NE(shown.find("COM-2 is /dev/ttyS1"), std::string::npos) << shown;
  } else {
    EXPECT_EQ(boxes.shown[0].text, "Please select another interface!");
  }
  boxes.shown.clear();

  f.Help1Click();
  const bool helpUnreadable =
      c.input == EInput::Help &&
      (c.kind == EBadKind::Directory || c.kind == EBadKind::Fifo || c.kind == EBadKind::Device);
  if (helpUnreadable) {
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Can't find file RuVA.TXT");
  } else {
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(f.Memo1->isVisible());
    EXPECT_LE(f.Memo1->toPlainText().size(), 64 * 1024) << "no more help than the pane lays out";
  }
  boxes.shown.clear();

  if (c.input == EInput::Capture) {
    const auto samples = f.State.Samples;
    dialogs.answers.push_back(QString::fromStdString(dir.File("bad.DAT")));
    f.Load1Click();
    ASSERT_EQ(boxes.shown.size(), 1u) << "a bad capture file gets one message";
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(f.State.Samples, samples);
    EXPECT_EQ(f.State.CaptureFileName.Str(), "");
  }

  ExpectNoFifoOpenedNothingChanged(c, fifo.get(), dir, before);
  f.close();
}

std::vector<TCase> Cases(std::initializer_list<EInput> inputs,
                         std::initializer_list<EBadKind> kinds) {
  std::vector<TCase> out;
  for (auto i : inputs)
    for (auto k : kinds) out.push_back({i, k});
  return out;
}

const std::vector<TCase> kFileCases =
    Cases({EInput::Config, EInput::Ports, EInput::Help, EInput::Capture},
          {EBadKind::Empty, EBadKind::Cut, EBadKind::Oversized, EBadKind::Random,
           EBadKind::Directory, EBadKind::Fifo, EBadKind::Device});
const std::vector<TCase> kNamedCases =
    Cases({EInput::PortsNamesIt}, {EBadKind::Directory, EBadKind::Fifo, EBadKind::Device});

INSTANTIATE_TEST_SUITE_P(Files, AnalyzerBadInput, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(Ports, AnalyzerBadInput, ::testing::ValuesIn(kNamedCases),
                         [](const auto& info) { return CaseName(info.param); });

// The generator reads RUVA.CFG and RUVA.PORTS only; a port that does not open
// is reported at start-up.
class GeneratorBadInput : public ::testing::TestWithParam<TCase> {};

TEST_P(GeneratorBadInput, ClearAnswerNoHangNothingChanged) {
  const TCase c = GetParam();
  TTempDir dir;
  const auto fifo = Prepare(dir, c, "");
  const auto before = FolderSnapshot(dir.Path());

  ruva::platform::TQtSerialPort port;
  TRecordedBoxes boxes;
  ruva::pulsegen::TForm1Deps deps{
      .port = &port, .boxes = &boxes, .workDir = dir.Path(), .tickIntervalMs = 1};
  ruva::pulsegen::TForm1 f(deps);
  QTimer::singleShot(15000, &f, [&f] {
    ADD_FAILURE() << "a wait did not end";
    f.close();
  });
  f.show();
  f.FormActivate();
  EXPECT_FALSE(f.Link().IsOpen());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Interface not available!");
  f.ButtonSTART->click();  // nothing to send to
  EXPECT_EQ(f.State.Running, 0);
  EXPECT_EQ(boxes.shown.size(), 1u);

  ExpectNoFifoOpenedNothingChanged(c, fifo.get(), dir, before);
  f.close();
}

const std::vector<TCase> kGeneratorFileCases =
    Cases({EInput::Config, EInput::Ports}, {EBadKind::Empty, EBadKind::Oversized, EBadKind::Random,
                                            EBadKind::Directory, EBadKind::Fifo, EBadKind::Device});

INSTANTIATE_TEST_SUITE_P(Files, GeneratorBadInput, ::testing::ValuesIn(kGeneratorFileCases),
                         [](const auto& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(Ports, GeneratorBadInput, ::testing::ValuesIn(kNamedCases),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
}  // namespace ruva::test
