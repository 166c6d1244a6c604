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

const QString kRecordingFilter =
    QStringLiteral("Recordings (*.sr *.vcd *.csv);;sigrok sessions (*.sr);;Value Change Dumps (*.vcd);;"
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowFileProblem(path, file.errorString());
    return;
  }
  if (file.size() > static_cast<qint64>(files::kMaxRecordingBytes)) {
    ShowFileProblem(path, QStringLiteral("The file is too large to import."), QStringLiteral("Import"));
    return;
  }
  const QByteArray bytes = file.readAll();
  auto read = files::ReadRecording(
      {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
  if (const auto* why = std::get_if<std::string>(&read)) {
    ShowFileProblem(path, QString::fromStdString(*why), QStringLiteral("Import"));
    return;
  }
  const files::TRecording& recording = std::get<files::TRecording>(read);
  const auto span = m_importChooser->Choose(this, recording, path);
  if (!span) return;  // cancelled: nothing changes

  const QFileInfo info(path);
  const std::string remark = files::ImportRemark(info.fileName().toStdString(), *span);
  ApplyRecord(files::ImportedCaptureRecord(recording, *span, remark));
  // The file's names for the channels it fills; they stay for later captures.
  TNames fileNames;
  for (std::size_t ch = 0; ch < fileNames.size(); ++ch)
    if (const int from = span->channels[ch]; from >= 0 && from < static_cast<int>(recording.channels.size()))
      fileNames[ch] = recording.channels[static_cast<std::size_t>(from)].name;
  ChannelNaming().SetImported(fileNames);
  History().Keep(history::ECaptureSource::Import);
  // The capture is named after the recording, as a capture file beside it, so
  // that Save never offers to write over the recording itself.
  SetCaptureFileName(info.dir().filePath(info.completeBaseName() + ".DAT"));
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
  auto bytes = files::SigrokSessionBytes(State, names);
  if (const auto* why = std::get_if<std::string>(&bytes)) {
    ShowFileProblem(path, QString::fromStdString(*why));
    return;
  }
  const auto& data = std::get<std::vector<std::uint8_t>>(bytes);
  const QString why = m_files.writer->Write(path, data);
  if (!why.isEmpty()) {
    ShowFileProblem(path, why);
    return;
  }
  if (files::SamplePeriodUs(State) == 0)
    Boxes().Show(this,
                 QStringLiteral("The session holds no sample rate: with an external clock or in STATE mode a "
                                "sample has no time."),
                 QStringLiteral("Export sigrok session"), ruva::platform::TBoxIcon::Information);
}

}  // namespace ruva::analyzer
