// File > Import... and File > Export sigrok session...: recordings of other
// tools in, sessions that PulseView and sigrok-cli open out. Additions to the
// designed menu, through the same code as ruva-cli import and export.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "analyzer/Unit21.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Export.h"
#include "analyzer/files/ExportSigrok.h"
#include "analyzer/files/Import.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/ImportDialog.h"

namespace ruva::analyzer {

namespace {

const QString kRecordingFilter = QStringLiteral(
    "Recordings (*.sr *.vcd *.csv);;sigrok sessions (*.sr);;Value Change Dumps (*.vcd);;"
    "Saleae Logic CSV (*.csv);;All files (*)");
const QString kSessionFilter = QStringLiteral("sigrok sessions (*.sr)");

}  // namespace

void TForm1::ConnectImportHandlers() {
  if (!m_importChooser) {
    m_ownImportChooser = std::make_unique<files::TQtImportChooser>();
    m_importChooser = m_ownImportChooser.get();
  }
  connect(Import1, &QAction::triggered, this, &TForm1::Import1Click);
  connect(ExportSR1, &QAction::triggered, this, &TForm1::ExportSR1Click);
}

void TForm1::Import1Click() {
  const QString path = m_files.dialogs->OpenFileName(this, kRecordingFilter, QString());
  if (path.isEmpty()) return;
  // Read as a stream: a pipe, a device or a folder is refused before any
  // byte is read, and no recording is held whole.
  auto read = files::ReadRecordingFile(path.toStdString());
  if (!read) {
    ShowFileProblem(path, QString::fromStdString(read.Error()), QStringLiteral("Import"));
    return;
  }
  const auto choice = m_importChooser->Choose(this, read.Value(), path);
  if (!choice) return;  // cancelled: nothing changes

  const QFileInfo info(path);
  const std::string remark = files::ImportRemark(info.fileName().toStdString(), choice->span);
  const auto record = files::ImportedCaptureRecord(choice->recording, choice->span, remark);
  if (!record) {
    ShowFileProblem(path, QString::fromStdString(record.Error()), QStringLiteral("Import"));
    return;
  }
  ApplyRecord(record.Value());
  m_import.remark = remark;
  m_import.channelNames = files::ImportedChannelNames(choice->recording, choice->span.channels);
  // The file's names for the channels it fills; they stay for later captures.
  ChannelNaming().SetImported(m_import.channelNames);
  History().Keep(history::ECaptureSource::Import);
  // The capture is named after the recording, as a capture file beside it, so
  // that Save never offers to write over the recording itself.
  SetCaptureFileName(info.dir().filePath(info.completeBaseName() + ".DAT"));
  setWindowTitle(QString(kAnalyzerCaption) + "  imported from " + info.fileName());
}

void TForm1::ForgetImport() {
  // The remark says where the imported samples came from: a live capture is
  // not from there. A remark the user has changed since is theirs and stays.
  if (!m_import.remark.empty() && State.Remarks.Str() == m_import.remark) State.Remarks = "";
  m_import = {};
}

void TForm1::ExportSR1Click() {
  const QString path = m_files.dialogs->SaveFileName(this, kSessionFilter, ExportPreset("sr"));
  if (path.isEmpty()) return;
  const char* bus = m_lastBus == EBusNames::I2c ? "i2c" : m_lastBus == EBusNames::Lcd ? "lcd" : "";
  // The channels' names (given, imported or the decoders'), else those of
  // the bus analyzer that ran last where they name no other channel, else CHn.
  const files::TChannelNames wiring = *files::ChannelNamesOf(bus);
  files::TChannelNames names = ChannelNaming().Names();
  for (std::size_t ch = 0; ch < names.size(); ++ch)
    if (names[ch].empty())
      names[ch] = std::find(names.begin(), names.end(), wiring[ch]) == names.end()
                      ? wiring[ch]
                      : "CH" + std::to_string(ch);
  const TCapture capture = CaptureOf(State);
  auto bytes = files::SigrokSessionBytes(capture, names);
  if (!bytes) {
    ShowFileProblem(path, QString::fromStdString(bytes.Error()));
    return;
  }
  const auto& data = bytes.Value();
  const QString why = m_files.writer->Write(path, data);
  if (!why.isEmpty()) {
    ShowFileProblem(path, why);
    return;
  }
  if (SamplePeriodUs(capture) == 0)
    Boxes().Show(this,
                 QStringLiteral(
                     "The session holds no sample rate: with an external clock or in STATE mode a "
                     "sample has no time."),
                 QStringLiteral("Export sigrok session"), ruva::platform::TBoxIcon::Information);
}

}  // namespace ruva::analyzer
