#pragma once
// What the file and print commands cannot do in a test: the file dialogs, the
// printer with its dialogs, and writing a file. The window takes the real Qt
// ones unless TForm1Deps passes fakes.

#include <QObject>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "analyzer/view/Canvas.h"

class QWidget;

namespace ruva::analyzer::files {

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // The chosen path, or empty when cancelled. preset: the name shown first.
  // No default extension and no replace prompt. The platform's open dialog offers
  // only existing files; a file that cannot be read gets the I/O error box.
  virtual QString OpenFileName(QWidget* parent, const QString& filter, const QString& preset) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& filter, const QString& preset) = 0;
  // SaveFileName offering several filters ("A (*.x);;B (*.y)"); `chosen`
  // gets the one picked, or stays empty where the dialog cannot tell.
  virtual QString SaveFileNameAs(QWidget* parent, const QString& filters, const QString& preset,
                                 QString& chosen) {
    chosen.clear();
    return SaveFileName(parent, filters, preset);
  }
};

class TQtFileDialogs : public QObject, public IFileDialogs {
 public:
  using QObject::QObject;
  QString OpenFileName(QWidget* parent, const QString& filter, const QString& preset) override;
  QString SaveFileName(QWidget* parent, const QString& filter, const QString& preset) override;
  QString SaveFileNameAs(QWidget* parent, const QString& filters, const QString& preset,
                         QString& chosen) override;
};

// Writes a whole file so that a failure leaves the old one as it was.
class IFileWriter {
 public:
  virtual ~IFileWriter() = default;
  // Empty on success, else the system's text for the failure.
  virtual QString Write(const QString& path, std::span<const std::uint8_t> bytes) = 0;
};

// Through the core's atomic writer (link/AtomicFile.h), as ruva-cli writes:
// a side file created exclusively, then renamed over the target; a link to
// the target stays. Never falls back to writing the target in place.
class TAtomicFileWriter : public QObject, public IFileWriter {
 public:
  using QObject::QObject;
  QString Write(const QString& path, std::span<const std::uint8_t> bytes) override;
};

// The printer: setup and print dialogs, and one document (one job) at a time.
class IChartPrinter {
 public:
  virtual ~IChartPrinter() = default;
  // Print > Setup: the printer and its paper for the next Print.
  virtual void SetupDialog(QWidget* parent) = 0;
  // The print dialog: the number of copies, or nothing when cancelled.
  virtual std::optional<int> PrintDialog(QWidget* parent) = 0;
  // The job title shown in the print queue; it is not printed.
  virtual void SetTitle(const QString& title) = 0;
  // Begins a document of one page: its canvas, valid until EndDocument, or
  // null when the printer cannot start (the platform reports why).
  virtual view::ICanvas* BeginDocument() = 0;
  virtual void EndDocument() = 0;
};

// A QPrinter at 300 dpi (the fixed chart heights fill about 9 cm of paper
// there), printing each document as a job of its own. A PDF file chosen in
// the print dialog works the same way. The QPrinter is made on first use:
// making it loads the print system's plugin and asks for a print server,
// which a window that never prints should not wait for at start-up.
class TQtChartPrinter : public QObject, public IChartPrinter {
 public:
  explicit TQtChartPrinter(QObject* parent = nullptr);
  ~TQtChartPrinter() override;
  void SetupDialog(QWidget* parent) override;
  std::optional<int> PrintDialog(QWidget* parent) override;
  void SetTitle(const QString& title) override;
  view::ICanvas* BeginDocument() override;
  void EndDocument() override;
  QPrinter& Printer();

 private:
  std::unique_ptr<QPrinter> m_printer;
  QPainter m_painter;
  std::unique_ptr<view::ICanvas> m_canvas;
};

}  // namespace ruva::analyzer::files
