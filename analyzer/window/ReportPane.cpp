#include "analyzer/window/ReportPane.h"

#include <QPlainTextEdit>

#include "analyzer/Unit21.h"
#include "analyzer/files/Cp1252.h"

namespace ruva::analyzer::files {

void PrepareReportPane(TForm1& f) {
  f.State.RemarksEditing = 0;
  f.Memo1->setReadOnly(true);
  f.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  f.Memo1->show();
  f.Memo1->clear();
}

void AppendPaneLines(TForm1& f, const std::vector<std::string>& lines) {
  // One document change instead of one per line: a full dump is 2060 lines.
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) text += '\n';
    text += QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
  }
  f.Memo1->setPlainText(text);
}

std::string RemarkBytes(const QString& paneText) {
  std::string out;
  for (char32_t c : paneText.toUcs4()) {
    if (c == '\n' || c == 0x2029) {  // a block break, however the pane reports it
      out += "\r\n";
      continue;
    }
    out.push_back(static_cast<char>(Cp1252Byte(c)));
  }
  return out;
}

QString RemarkPaneText(const std::string& remark) {
  QString text = QString::fromStdString(Cp1252ToUtf8(remark));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace('\r', '\n');
  return text;
}

QString PaneTextOfFile(const QByteArray& bytes) {
  QString text = QString::fromLatin1(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (text.endsWith('\n')) text.chop(1);  // the last line's end starts no new line
  return text;
}

}  // namespace ruva::analyzer::files
