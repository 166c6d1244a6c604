/*
 * Lets a test drive loading, saving and printing with no one at the screen. The test queues
 * answers, MakeFiles hands the window pointers to the fakes, and what the window asked for or drew
 * is then read back from presets, filters and jobs. writer and importChooser are copied into the
 * deps when the window is built, so set them before MakeFiles; the queues and printer fields can
 * still change afterwards.
 */
#pragma once
// A real analyzer window whose file dialogs, file writer and printer are
// fakes: dialogs answer from a queue, the printer records each job's drawing.

#include <QComboBox>
#include <deque>

#include "analyzer/FormFixture.h"
#include "analyzer/view/RecordingCanvas.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/ImportDialog.h"
#include "platform/Controls.h"

namespace ruva::test {

// Open and save dialogs share one answer queue, so answers must be queued in the order the dialogs
// will appear. filters and presets grow together: entry i of both belongs to the i-th dialog.
class TQueuedDialogs : public ruva::analyzer::files::IFileDialogs {
 public:
  std::deque<QString> answers;  // "" = cancelled
  std::vector<QString> presets;
  std::vector<QString> filters;
  QString OpenFileName(QWidget*, const QString& filter, const QString& preset) override {
    return Next(filter, preset);
  }
  QString SaveFileName(QWidget*, const QString& filter, const QString& preset) override {
    return Next(filter, preset);
  }
  std::deque<QString> chosenFilters;  // what SaveFileNameAs reports picked; none: ""
  QString SaveFileNameAs(QWidget*, const QString& filters, const QString& preset,
                         QString& chosen) override {
    // Taken whatever the path answer is: with chosenFilters {"A"} and answers {"", "x"}, the
    // cancelled first call uses up "A" and the second reports "".
    chosen = chosenFilters.empty() ? QString() : chosenFilters.front();
    if (!chosenFilters.empty()) chosenFilters.pop_front();
    return Next(filters, preset);
  }

 private:
  QString Next(const QString& filter, const QString& preset) {
    // Recorded before the queue is checked, so a dialog nobody queued an answer for still shows up
    // in the counts.
    filters.push_back(filter);
    presets.push_back(preset);
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
};

class TFailingWriter : public ruva::analyzer::files::IFileWriter {
 public:
  int calls = 0;
  QString Write(const QString&, std::span<const std::uint8_t>) override {
    ++calls;
    return QStringLiteral("No space left on device");
  }
};

class TRecordingPrinter : public ruva::analyzer::files::IChartPrinter {
 public:
  struct TJob {
    QString title;
    std::vector<ruva::analyzer::view::TCanvasCall> calls;
  };
  std::optional<int> copies = 1;  // what the print dialog answers
  int setups = 0;
  int dialogs = 0;
  bool failBegin = false;
  QString title;
  std::vector<TJob> jobs;
  bool open = false;

  void SetupDialog(QWidget*) override { ++setups; }
  std::optional<int> PrintDialog(QWidget*) override {
    ++dialogs;
    return copies;
  }
  void SetTitle(const QString& t) override { title = t; }
  ruva::analyzer::view::ICanvas* BeginDocument() override {
    // Leaves open false, so EndDocument must not follow a null result.
    if (failBegin) return nullptr;
    EXPECT_FALSE(open) << "a document begun inside another";
    open = true;
    // Replaces the previous page, so a canvas pointer is good only until the next BeginDocument.
    m_page = std::make_unique<ruva::analyzer::view::TRecordingCanvas>(2400, 3400);
    return m_page.get();
  }
  void EndDocument() override {
    EXPECT_TRUE(open);
    open = false;
    // The title is read here, at the end of the job, and stays set for the next one.
    jobs.push_back({title, m_page->Calls()});
  }

 private:
  std::unique_ptr<ruva::analyzer::view::TRecordingCanvas> m_page;
};

class FilesFixture : public FormFixture {
 protected:
  TQueuedDialogs dialogs;
  TRecordingPrinter printer;
  ruva::analyzer::files::IFileWriter* writer = nullptr;            // null: the real atomic writer
  ruva::analyzer::files::IImportChooser* importChooser = nullptr;  // null: the real dialog

  // startup = false: the window is shown but not yet activated.
  ruva::analyzer::TForm1& MakeFiles(bool startup = true) {
    ruva::analyzer::TForm1Deps deps;
    deps.port = &port;
    deps.boxes = &boxes;
    deps.hostVersion = [] { return 10.0; };
    deps.workDir = dir.Path();
    deps.tickIntervalMs = 1;
    deps.fileDialogs = &dialogs;
    deps.fileWriter = writer;
    deps.printer = &printer;
    deps.importChooser = importChooser;
    form = std::make_unique<ruva::analyzer::TForm1>(deps);
    form->show();
    if (startup) form->FormActivate();
    return *form;
  }

  void SaveAs(const std::string& path) {
    // Queued before the click, which may ask at once; answers left over from earlier are served
    // first.
    dialogs.answers.push_back(QString::fromStdString(path));
    form->Save1Click();
  }
  void LoadFrom(const std::string& path) {
    dialogs.answers.push_back(QString::fromStdString(path));
    form->Load1Click();
  }
};

}  // namespace ruva::test
