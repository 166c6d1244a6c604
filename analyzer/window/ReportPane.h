#pragma once
// The report pane Memo1 as the file commands use it, and the remark's form on
// the pane (Qt text, "\n" between lines) and in the record (code page 1252
// bytes, CR LF between lines, at most 255 of them).

#include <QString>
#include <string>
#include <vector>

namespace ruva::analyzer {
class TForm1;
}

namespace ruva::analyzer::files {

// Prepares the pane for a report: remark editing ends, read-only, vertical
// scroll bar, shown, cleared.
void PrepareReportPane(TForm1& f);

// Puts the lines into the pane, one pane line each (the pane must be clear).
void AppendPaneLines(TForm1& f, const std::vector<std::string>& lines);

// The pane's text as the record holds it: CR LF line ends, one byte per
// character (beyond code page 1252: "?"). Not cut at any length.
std::string RemarkBytes(const QString& paneText);
// The record's remark as pane text; CR LF and lone CR become line breaks.
QString RemarkPaneText(const std::string& remark);

// A text file's bytes (Latin-1, CR LF or LF line ends) as pane text.
QString PaneTextOfFile(const QByteArray& bytes);

}  // namespace ruva::analyzer::files
