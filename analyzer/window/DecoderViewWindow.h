#pragma once
// Analyze > "Decoder View": a resizable window of its own with the traces of
// the main window's view and the decoded data under them, as rows of boxes,
// and a table of every annotation below.
//
// It follows the chart: every redraw and cursor move of the main window ends
// in FollowDecoderView, which decodes again when the samples changed and
// redraws. Every move of the view is a move of the main window's view, so the
// two stay in step: clicks place the main window's cursors (left: Cursor-1,
// right: Cursor-2), a drag pans, the wheel zooms around the pointer
// (Shift+wheel and a horizontal wheel pan), the arrow keys pan by an eighth
// of the window (Shift: a whole one), Home and End go to the buffer's ends,
// and the horizontal scroll bar shows and moves the window. The vertical one
// scrolls traces and rows under the ruler when they do not fit.
//
// A table row chosen by click or keyboard centres the view on its annotation
// and frames it; Ctrl+click also places the cursors on its start and end.
// Ctrl+C copies the selected rows; the CSV export writes what the filter
// shows. Under the drawing, Δt and 1/Δt between the cursors, and with the
// pointer on a trace the pulse under it, its period and duty cycle.
//
// Names too long for the label column end in "…" and show whole under the
// pointer; a drag on the column's edge widens it.
//
// Size, place and the choices (rows switched off among them) are kept in
// RUVA.VIEW in the working folder. The window first opens beside the main
// window, and always inside a screen.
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
#include "common/Result.h"

class QCheckBox;
class QLabel;
class QMenu;
class QScrollBar;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QStandardItemModel;
class QTableView;

namespace ruva::analyzer {

class TForm1;
class TDecoderViewWindow;
class TBinaryOutputWindow;

inline constexpr const char* kDecoderViewFile = "RUVA.VIEW";

// The drawing: a raster canvas in device pixels, drawn at the screen's scale.
class TDecoderViewCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TDecoderViewCanvas(TDecoderViewWindow& owner);

  void Redraw();
  const view::TRasterCanvas& Pixels() const { return m_pixels; }
  double Scale() const;
  // The layout at the current size and scale, in device pixels.
  view::TDecoderViewLayout Layout() const;
  // A point of the widget in device pixels.
  QPoint DevicePoint(QPointF p) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  TDecoderViewWindow& m_owner;
  view::TRasterCanvas m_pixels{0, 0};
  int m_wheelRest = 0;
  int m_panRest = 0;
  // A left press: a click when released in place, a pan once it moves.
  std::optional<QPoint> m_press;
  int m_pressFirst = 0;
  bool m_panning = false;
  bool m_resizingLabels = false;  // the press was on the label column's edge
  bool OnLabelEdge(QPoint device) const;
};

class TDecoderViewWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TDecoderViewWindow(TForm1& form);
  ~TDecoderViewWindow() override;

  TForm1& Form() { return m_form; }
  const TAnalyzerState& State() const;
  const view::TAnnotationModel& Model() const { return m_model; }
  // What the drawing shows at the scale: the boxes ticked, the rows switched
  // off, the scroll and the marked annotation.
  view::TDecoderViewStyle Style(double scale) const;

  // Decodes again if the samples or the choices changed, then redraws.
  void Follow();

  // What the canvas' input does, in device pixels of the canvas.
  void PlaceCursorAt(Qt::MouseButton button, QPoint device);
  void ZoomAt(QPoint device, bool zoomIn);
  // Moves the view by a share of its length (negative: to the left).
  void PanBy(double windows);
  // Moves the view so that it begins at first.
  void PanTo(int first);
  void ZoomToFit();
  void ZoomToCursors();
  QString ToolTipAt(QPoint device) const;
  // The pointer moved to the point (none: it left the drawing).
  void PointerAt(std::optional<QPoint> device);
  // A table row (of the view, as sorted and filtered) chosen; with
  // placeCursors, the cursors go to the annotation's start and end.
  void RowClicked(int viewRow, bool placeCursors = false);
  // The selected rows as text, one line each, columns tab-separated.
  QString SelectedRowsText() const;
  void CopySelectedRows();
  // Through the form's file dialogs and writer.
  void ExportCsvClick();
  void ExportPictureClick();
  // Opens the binary output of the chosen decoders.
  void BinaryClick();
  // The rows switched off, by view::RowKey.
  const std::vector<std::string>& HiddenRows() const { return m_hiddenRows; }
  void SetRowShown(const std::string& key, bool shown);
  std::optional<view::TAnnotationRef> Marked() const { return m_marked; }
  // The label column's width in the widget's pixels; a drag on its edge sets it.
  int LabelWidth() const { return m_labelWidth; }
  void SetLabelWidth(int width);

  QCheckBox* AllChannels = nullptr;
  QCheckBox* AllRows = nullptr;
  QCheckBox* ShowI2c = nullptr;
  QCheckBox* ShowLcd = nullptr;
  QLabel* Status = nullptr;  // a passed-over RUVA.VIEW and the decoders' failure, hidden when none
  QPushButton* Rows = nullptr;  // a menu of every row, to switch each on or off
  QMenu* RowsMenu = nullptr;
  QPushButton* Fit = nullptr;
  QPushButton* ToCursors = nullptr;
  QPushButton* ExportPicture = nullptr;
  QPushButton* ExportCsv = nullptr;
  QPushButton* Binary = nullptr;  // the decoders' binary output as a hex dump
  QScrollBar* HorizontalBar = nullptr;
  QScrollBar* VerticalBar = nullptr;
  QLabel* Readout = nullptr;  // Δt between the cursors; the pulse under the pointer
  QLineEdit* Filter = nullptr;
  QTableView* Table = nullptr;
  TDecoderViewCanvas* Canvas = nullptr;
  QSplitter* Splitter = nullptr;

 protected:
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TDecoderViewCanvas;
  void Decode();
  void FillRowsMenu();
  void UpdateBars();
  void UpdateReadout();
  void Place();
  std::vector<view::TAnnotationRef> ShownRefs() const;  // the table's rows, as shown
  bool ReadChoice();                                    // true when the chosen decoders changed
  void FillTable();
  void Restore();
  void Save() const;
  void ShowStatus();      // the settings file's and the decoders' problems, hidden when none
  void ChoicesChanged();  // decodes again, then as StyleChanged
  void StyleChanged();    // redraws and keeps the settings

  TForm1& m_form;
  const std::string m_viewFile;             // RUVA.VIEW in the form's working folder
  std::optional<std::string> m_choiceText;  // as last read; "" for no file
  std::vector<ruva::analyzer::srd::TStack> m_stacks;
  std::string m_choiceError;
  std::string m_decodeError;  // the decoders' problem as last shown
  std::string m_viewError;    // why RUVA.VIEW was passed over, if it was
  view::TAnnotationModel m_model;
  std::vector<view::TAnnotationRef> m_refs;  // table rows, as the model holds them
  QStandardItemModel* m_rows = nullptr;
  QSortFilterProxyModel* m_filtered = nullptr;
  // What the model was decoded from.
  std::optional<std::array<std::uint8_t, kSampleCount>> m_decodedSamples;
  std::uint8_t m_decodedMode = 0;
  std::int32_t m_decodedTime = 0;
  std::vector<std::string> m_hiddenRows;
  int m_labelWidth = view::kLabelWidth;
  TBinaryOutputWindow* m_binary = nullptr;
  std::optional<view::TAnnotationRef> m_marked;
  QString m_pointerText;
  bool m_restoredPlace = false;
  bool m_placed = false;
};

// The window of the form, made on first use.
TDecoderViewWindow& DecoderViewWindowOf(TForm1& form);
// While the window is shown, it follows the chart.
void FollowDecoderView(TForm1& form);
// A name that takes the decoder view's SVG (also File > Export Picture...).
bool EndsWithSvg(const QString& path);
// Writes a picture or table through the form's file writer; a failure gets the
// I/O error box over parent.
void WriteOrComplain(TForm1& form, QWidget* parent, const QString& path, const std::string& bytes);
// The same for a picture that may have failed to be made: its message in the box.
void WriteOrComplain(TForm1& form, QWidget* parent, const QString& path,
                     const TResult<std::string>& bytes);

}  // namespace ruva::analyzer
