// RUVA21 FILE: the file named on the command line, opened after start-up
// through the File menu's own commands, so that it reads, refuses and names
// itself exactly as Load and Import do.
#include <QFileInfo>

#include "analyzer/Unit21.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/ImportDialog.h"

namespace ruva::analyzer {

namespace {

// The open dialog answered once with the given file; saving is not asked here.
class TGivenFileDialogs final : public files::IFileDialogs {
 public:
  explicit TGivenFileDialogs(QString path) : m_path(std::move(path)) {}
  QString OpenFileName(QWidget*, const QString&, const QString&) override {
    return std::exchange(m_path, QString());
  }
  QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }

 private:
  QString m_path;
};

// The import dialog's own defaults, taken without showing it.
class TDefaultImportChooser final : public files::IImportChooser {
 public:
  std::optional<files::TImportChoice> Choose(QWidget* parent, const files::TRecording& recording,
                                             const QString& fileName) override {
    const files::TImportDialog dialog(recording, fileName, parent);
    return files::TImportChoice{dialog.Recording(), dialog.Span()};
  }
};

bool IsRecordingName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == "sr" || suffix == "vcd" || suffix == "csv";
}

}  // namespace

void TForm1::OpenAfterStartup(const QString& path) {
  if (path.isEmpty()) return;
  if (m_startupDone)
    OpenGivenFile(path);
  else
    m_givenFile = path;
}

void TForm1::OpenGivenFile(const QString& path) {
  TGivenFileDialogs given(path);
  files::IFileDialogs* const dialogs = std::exchange(m_files.dialogs, &given);
  if (IsRecordingName(path)) {
    TDefaultImportChooser defaults;
    files::IImportChooser* const chooser = std::exchange(m_importChooser, &defaults);
    Import1Click();
    m_importChooser = chooser;
  } else {
    Load1Click();
  }
  m_files.dialogs = dialogs;
}

}  // namespace ruva::analyzer
