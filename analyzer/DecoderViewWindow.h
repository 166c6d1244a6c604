#pragma once
// Analyze > "Decoder View": a resizable window of its own with the traces of
// the main window's view and the decoded data under them, as rows of boxes,
// and a table of every annotation below.
//
// It follows the chart: every redraw and cursor move of the main window ends
// in FollowDecoderView, which decodes again when the samples changed and
// redraws. Clicks place the main window's cursors, the wheel zooms its view
// around the pointer, a table row centres its view on the annotation. Size,
// place and the choices are kept in RUVA.VIEW in the working folder.
//
// Besides the I2C and LCD analyzers it shows the protocol decoders chosen
// under Analyze > "Protocol Decoder...", as the form's shared choice holds
// them (TDecoderChoiceStore), and follows its changes; the decoder library
// starts only when it names a decoder. A decoder's failure shows as a line above the drawing.

#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/view/Annotations.h"
#include "analyzer/view/DecoderView.h"
#include "analyzer/view/RasterCanvas.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QStandardItemModel;
class QTableView;

namespace ruva::analyzer {

class TForm1;
class TDecoderViewWindow;

inline constexpr const char* kDecoderViewFile = "RUVA.VIEW";

// The drawing: a raster canvas in device pixels, drawn at the screen's scale.
class TDecoderViewCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TDecoderViewCanvas(TDecoderViewWindow& owner);

  void Redraw();
  const view::TRasterCanvas& Pixels() const { return m_pixels; }
  int Scale() const;
  // The layout at the current size and scale, in device pixels.
  view::TDecoderViewLayout Layout() const;
  // A point of the widget in device pixels.
  QPoint DevicePoint(QPointF p) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;

 private:
  TDecoderViewWindow& m_owner;
  view::TRasterCanvas m_pixels{0, 0};
  int m_wheelRest = 0;
};

class TDecoderViewWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TDecoderViewWindow(TForm1& form);
  ~TDecoderViewWindow() override;

  TForm1& Form() { return m_form; }
  const TAnalyzerState& State() const;
  const view::TAnnotationModel& Model() const { return m_model; }
  view::TDecoderViewStyle Style(int scale) const;

  // Decodes again if the samples or the choices changed, then redraws.
  void Follow();

  // What the canvas' input does, in device pixels of the canvas.
  void PlaceCursorAt(Qt::MouseButton button, QPoint device);
  void ZoomAt(QPoint device, bool zoomIn);
  QString ToolTipAt(QPoint device) const;
  // A table row (of the view, as sorted and filtered) chosen.
  void RowClicked(int viewRow);
  // Through the form's file dialogs and writer.
  void ExportCsvClick();
  void ExportPictureClick();

  QCheckBox* AllChannels = nullptr;
  QCheckBox* ShowI2c = nullptr;
  QCheckBox* ShowLcd = nullptr;
  QLabel* Status = nullptr;  // the protocol decoders' failure, hidden when none
  QPushButton* ExportPicture = nullptr;
  QPushButton* ExportCsv = nullptr;
  QLineEdit* Filter = nullptr;
  QTableView* Table = nullptr;
  TDecoderViewCanvas* Canvas = nullptr;
  QSplitter* Splitter = nullptr;

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void Decode();
  bool ReadChoice();  // true when the chosen decoders changed
  void FillTable();
  void Restore();
  void Save() const;
  void ChoicesChanged();

  TForm1& m_form;
  const std::string m_viewFile;             // RUVA.VIEW in the form's working folder
  const std::string m_choiceFile;           // RUVA.DEC, where the Protocol Decoder dialog keeps it
  std::optional<std::string> m_choiceText;  // as last read; "" for no file
  std::vector<ruva::analyzer::srd::TStack> m_stacks;
  std::string m_choiceError;
  view::TAnnotationModel m_model;
  std::vector<view::TAnnotationRef> m_refs;  // table rows, as the model holds them
  QStandardItemModel* m_rows = nullptr;
  QSortFilterProxyModel* m_filtered = nullptr;
  // What the model was decoded from.
  std::optional<std::array<std::uint8_t, kSampleCount>> m_decodedSamples;
  std::uint8_t m_decodedMode = 0;
  std::int32_t m_decodedTime = 0;
};

// The window of the form, made on first use.
TDecoderViewWindow& DecoderViewWindowOf(TForm1& form);
// While the window is shown, it follows the chart.
void FollowDecoderView(TForm1& form);

}  // namespace ruva::analyzer
