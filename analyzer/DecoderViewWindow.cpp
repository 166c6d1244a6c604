/*
 * Keeps the decoded annotation tracks in one model and serves them as a drawing, a table, tooltips
 * and exported files. Follow is the way in: it compares the form's state and decoder choice with
 * what was last decoded, runs Decode only on a difference and then redraws the canvas. Decode
 * rebuilds m_model and ends in FillTable, so the model and the table's references change together.
 * The canvas turns mouse and wheel input into device pixels and passes it to the window, which
 * changes the form's own state and not a copy.
 */
#include "analyzer/DecoderViewWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "analyzer/ChartHost.h"
#include "analyzer/Unit21.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/srd/SigrokTracks.h"
#include "analyzer/view/NativeTracks.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/view/Picture.h"
#include "analyzer/view/Png.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/FileSeams.h"
#include "link/AtomicFile.h"

namespace ruva::analyzer {

namespace {

const char* const kWindowName = "DecoderViewWindow";
constexpr int kRefRole = Qt::UserRole + 1;  // on a row's first item: its index in m_refs
// Holds what a cell sorts by. The sample and time columns store a number here, so 9 comes before
// 10, which a comparison of texts would reverse.
constexpr int kSortRole = Qt::UserRole;

QString Samples(int n) {
  return n == 1 ? QStringLiteral("1 sample") : QStringLiteral("%1 samples").arg(n);
}

// Without a time text, the sample wording stands alone and no empty brackets appear.
QString WithTime(const TAnalyzerState& s, const QString& what, long long samples) {
  const std::string time = view::SampleTimeText(s, samples);
  return time.empty() ? what : QStringLiteral("%1 (%2)").arg(what, QString::fromStdString(time));
}

// The span only points into the text, so the string must live until the write is done.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool EndsWithSvg(const QString& path) { return path.endsWith(".svg", Qt::CaseInsensitive); }

// An empty answer from the writer means success. Any other answer is the reason, shown under the
// path.
void WriteOrComplain(TForm1& form, QWidget* parent, const QString& path, const std::string& bytes) {
  const QString why = form.FileWriter().Write(path, Bytes(bytes));
  if (!why.isEmpty())
    form.Boxes().Show(parent, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), why),
                      QStringLiteral("I/O Error"), ruva::platform::TBoxIcon::Error);
}

}  // namespace

// ---- The drawing -------------------------------------------------------------

TDecoderViewCanvas::TDecoderViewCanvas(TDecoderViewWindow& owner)
    : QWidget(&owner), m_owner(owner) {
  setObjectName("Canvas");
  setMinimumSize(320, 120);
  setMouseTracking(false);
  // Qt does not clear the background before painting, so the pixel buffer has to cover the whole
  // widget. Redraw keeps it at the widget's size for that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int TDecoderViewCanvas::Scale() const { return std::max(1, qRound(devicePixelRatioF())); }

// Built anew on each call, so a click, a wheel step or a tooltip is measured against the view and
// size that hold at that moment.
view::TDecoderViewLayout TDecoderViewCanvas::Layout() const {
  return view::TDecoderViewLayout(m_owner.State(), m_owner.Model(), m_owner.Style(Scale()),
                                  width() * Scale());
}

// Scales first and cuts off the fraction afterwards: at scale 2, x = 10.6 becomes 21, where
// cutting first would give 20.
QPoint TDecoderViewCanvas::DevicePoint(QPointF p) const {
  return QPoint(static_cast<int>(p.x() * Scale()), static_cast<int>(p.y() * Scale()));
}

// All drawing happens here, into the buffer; paintEvent only copies it. A change of state
// therefore shows only after a call to this, and update alone would repaint the old picture.
void TDecoderViewCanvas::Redraw() {
  const int scale = Scale();
  const int w = width() * scale;
  const int h = height() * scale;
  if (m_pixels.Width() != w || m_pixels.Height() != h) m_pixels.Resize(w, h);
  view::DrawDecoderView(m_owner.State(), m_owner.Model(), Layout(), m_pixels);
  update();
}

void TDecoderViewCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_pixels.Width() == 0 || m_pixels.Height() == 0) return;
  // The image wraps the buffer without copying it, at four bytes per pixel and with no padding
  // between lines. The buffer must not be resized while the image is in use.
  QImage image(reinterpret_cast<const uchar*>(m_pixels.Bits()), m_pixels.Width(), m_pixels.Height(),
               m_pixels.Width() * 4, QImage::Format_RGB32);
  // Tells the painter that the pixels are device pixels. Without it the picture would come out
  // Scale() times too large.
  image.setDevicePixelRatio(Scale());
  p.drawImage(QPoint(0, 0), image);
}

// A new size needs new pixels but no new decoding, so the model is drawn as it stands.
void TDecoderViewCanvas::resizeEvent(QResizeEvent*) { Redraw(); }

void TDecoderViewCanvas::mousePressEvent(QMouseEvent* e) {
  m_owner.PlaceCursorAt(e->button(), DevicePoint(e->position()));
}

void TDecoderViewCanvas::wheelEvent(QWheelEvent* e) {
  constexpr int kNotch = 120;
  // Fine wheels and touchpads send parts of a notch, which are added up here. Three events of 50
  // make 150: one zoom step is taken and 30 is left for the next event.
  m_wheelRest += e->angleDelta().y();
  while (m_wheelRest >= kNotch || m_wheelRest <= -kNotch) {
    const bool forward = m_wheelRest > 0;
    m_wheelRest += forward ? -kNotch : kNotch;
    // Each step measures the view again, so several notches in one event build on each other.
    m_owner.ZoomAt(DevicePoint(e->position()), forward);
  }
  e->accept();
}

bool TDecoderViewCanvas::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = m_owner.ToolTipAt(DevicePoint(help->pos()));
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    // Marks the event as handled, so the base class does not process the tooltip request as well.
    return true;
  }
  return QWidget::event(e);
}

// ---- The window ----------------------------------------------------------------

TDecoderViewWindow::TDecoderViewWindow(TForm1& form)
    : QWidget(&form, Qt::Window),
      m_form(form),
      // Kept: the window may outlive the form's own part while the form is destroyed.
      m_viewFile(form.WorkDir().empty() ? std::string(kDecoderViewFile)
                                        : form.WorkDir() + "/" + kDecoderViewFile),
      m_choiceFile(form.DecoderChoicePath()) {
  // DecoderViewWindowOf and FollowDecoderView look the window up by this name. With another name
  // they would not find it, and each request would make a second window.
  setObjectName(kWindowName);
  setWindowTitle(QStringLiteral("Decoder View"));
  AllChannels = new QCheckBox(QStringLiteral("All eight channels"), this);
  AllChannels->setObjectName("AllChannels");
  ShowI2c = new QCheckBox(QStringLiteral("I2C analyzer"), this);
  ShowI2c->setObjectName("ShowI2c");
  ShowI2c->setChecked(true);
  ShowLcd = new QCheckBox(QStringLiteral("LCD analyzer"), this);
  ShowLcd->setObjectName("ShowLcd");
  ShowLcd->setChecked(true);
  ExportPicture = new QPushButton(QStringLiteral("Export Picture..."), this);
  ExportPicture->setObjectName("ExportPicture");
  ExportCsv = new QPushButton(QStringLiteral("Export CSV..."), this);
  ExportCsv->setObjectName("ExportCsv");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  Status->setWordWrap(true);
  Status->setStyleSheet(QStringLiteral("color: #b00000"));
  Status->hide();
  Canvas = new TDecoderViewCanvas(*this);
  Filter = new QLineEdit(this);
  Filter->setObjectName("Filter");
  Filter->setPlaceholderText(QStringLiteral("Filter: a text in any column"));
  Filter->setClearButtonEnabled(true);

  m_rows = new QStandardItemModel(0, 5, this);
  m_filtered = new QSortFilterProxyModel(this);
  m_filtered->setSourceModel(m_rows);
  // Column -1 makes the filter look in all columns.
  m_filtered->setFilterKeyColumn(-1);
  m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
  m_filtered->setSortRole(kSortRole);
  Table = new QTableView(this);
  Table->setObjectName("Table");
  Table->setModel(m_filtered);
  Table->setSortingEnabled(true);
  Table->sortByColumn(0, Qt::AscendingOrder);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);

  auto* top = new QHBoxLayout;
  top->addWidget(AllChannels);
  top->addWidget(ShowI2c);
  top->addWidget(ShowLcd);
  top->addStretch();
  top->addWidget(ExportPicture);
  top->addWidget(ExportCsv);
  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(Filter);
  lowerLayout->addWidget(Table);
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName("Splitter");
  Splitter->addWidget(Canvas);
  Splitter->addWidget(lower);
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Status);
  layout->addWidget(Splitter);
  resize(1000, 640);
  // Must come after the widgets are made, since it sets them, and before the connections below,
  // since a restored tick would otherwise start a decode and a save from within the constructor.
  Restore();

  for (QCheckBox* box : {AllChannels, ShowI2c, ShowLcd})
    connect(box, &QCheckBox::toggled, this, [this] { ChoicesChanged(); });
  // A hidden window skips the change. It catches up when Follow next runs, because ReadChoice
  // compares against the choice it last read.
  connect(&form.DecoderChoices(), &TDecoderChoiceStore::Changed, this, [this] {
    if (isVisible()) Follow();
  });
  connect(Filter, &QLineEdit::textChanged, m_filtered,
          &QSortFilterProxyModel::setFilterFixedString);
  // The index belongs to the filtered model, so its row is a row as displayed; RowClicked maps it
  // back.
  connect(Table, &QTableView::clicked, this, [this](const QModelIndex& i) { RowClicked(i.row()); });
  connect(ExportCsv, &QPushButton::clicked, this, &TDecoderViewWindow::ExportCsvClick);
  connect(ExportPicture, &QPushButton::clicked, this, &TDecoderViewWindow::ExportPictureClick);
}

// A window hidden earlier was already saved by hideEvent. One still open must be saved here, as a
// hide during the base class's destruction no longer reaches this class's override.
TDecoderViewWindow::~TDecoderViewWindow() {
  if (isVisible()) Save();
}

const TAnalyzerState& TDecoderViewWindow::State() const { return m_form.State; }

view::TDecoderViewStyle TDecoderViewWindow::Style(int scale) const {
  return {scale, AllChannels->isChecked()};
}

void TDecoderViewWindow::Follow() {
  const TAnalyzerState& s = State();
  const bool choiceChanged = ReadChoice();
  // Moving a cursor or zooming changes none of these values, so it costs a redraw and no decoding.
  // Before the first decode m_decodedSamples is empty, which forces one.
  if (choiceChanged || !m_decodedSamples || *m_decodedSamples != s.Samples ||
      m_decodedMode != s.SourceMode || m_decodedTime != s.SampleTime)
    Decode();
  Canvas->Redraw();
}

// The tick boxes are not among the values Follow compares, so a toggle decodes directly. The
// protocol decoders stay as ReadChoice last left them.
void TDecoderViewWindow::ChoicesChanged() {
  Decode();
  Canvas->Redraw();
  if (isVisible()) Save();
}

void TDecoderViewWindow::Decode() {
  const TAnalyzerState& s = State();
  m_model.clear();
  if (ShowI2c->isChecked()) m_model.push_back(view::I2cTrack(s));
  if (ShowLcd->isChecked()) m_model.push_back(view::LcdTrack(s));
  // A problem with loading the choice takes precedence over a decoding error, as only one message
  // fits the status line.
  std::string error = m_choiceError;
  if (!m_stacks.empty()) {
    srd::TSigrokTracks decoded = srd::SigrokTracks(s, m_stacks);
    // Tracks that did come back are shown even when an error came with them.
    for (view::TDecoderTrack& t : decoded.tracks) m_model.push_back(std::move(t));
    if (error.empty()) error = decoded.error;
  }
  Status->setText(error.empty()
                      ? QString()
                      : QStringLiteral("Protocol decoder: %1").arg(QString::fromStdString(error)));
  Status->setVisible(!error.empty());
  // Recorded after a failure too, so a failing decoder is not started again on each redraw, only
  // when the input or the choice changes.
  m_decodedSamples = s.Samples;
  m_decodedMode = s.SourceMode;
  m_decodedTime = s.SampleTime;
  // The old references point into the model that was cleared above, so the table has to be rebuilt
  // before anything uses them.
  FillTable();
}

void TDecoderViewWindow::FillTable() {
  const TAnalyzerState& s = State();
  m_refs = view::AllAnnotations(m_model);
  // The user's sorting is read before it is switched off, and set again at the end, so a new
  // decode keeps the chosen column and direction.
  const int sortColumn = Table->horizontalHeader()->sortIndicatorSection();
  const Qt::SortOrder order = Table->horizontalHeader()->sortIndicatorOrder();
  Table->setSortingEnabled(false);
  // This removes the header labels along with the rows, which is why they are set again each time.
  m_rows->clear();
  m_rows->setHorizontalHeaderLabels({QStringLiteral("Sample"), QStringLiteral("Time"),
                                     QStringLiteral("Decoder"), QStringLiteral("Row"),
                                     QStringLiteral("Text")});
  m_rows->setRowCount(static_cast<int>(m_refs.size()));
  for (int i = 0; i < static_cast<int>(m_refs.size()); ++i) {
    const view::TAnnotationRef r = m_refs[static_cast<std::size_t>(i)];
    const view::TAnnotation& a = view::Get(m_model, r);
    const view::TDecoderTrack& t = m_model[static_cast<std::size_t>(r.track)];
    auto* sample = new QStandardItem(QString::number(a.start));
    sample->setData(a.start, kSortRole);
    // RowClicked reads this index back to find the annotation, whatever the sorting and filter
    // have done to the order on screen.
    sample->setData(i, kRefRole);
    auto* time = new QStandardItem(QString::fromStdString(view::SampleTimeText(s, a.start)));
    // The time column sorts by the start sample as well, not by the wording of the time.
    time->setData(a.start, kSortRole);
    // The table shows just the first of an annotation's texts, and a blank cell if it has none.
    // The tooltip lists them all.
    const QString texts[] = {QString::fromStdString(t.name),
                             QString::fromStdString(t.rows[static_cast<std::size_t>(r.row)].name),
                             a.texts.empty() ? QString() : QString::fromStdString(a.texts.front())};
    m_rows->setItem(i, 0, sample);
    m_rows->setItem(i, 1, time);
    for (int c = 0; c < 3; ++c) {
      auto* item = new QStandardItem(texts[c]);
      item->setData(texts[c], kSortRole);
      m_rows->setItem(i, 2 + c, item);
    }
  }
  Table->setSortingEnabled(true);
  Table->sortByColumn(sortColumn, order);
}

bool TDecoderViewWindow::ReadChoice() {
  const TDecoderChoiceStore& store = m_form.DecoderChoices();
  // The load problem is part of the compared text, so a problem that appears or goes away counts
  // as a change even if the choice stays equal.
  std::string text = srd::ChoiceText(store.Choice()) + store.LoadProblem();
  // On the first call m_choiceText has no value, so even an empty choice is taken over and
  // reported as changed.
  if (m_choiceText && *m_choiceText == text) return false;
  m_choiceText = text;
  m_stacks = store.Choice().Active();
  m_choiceError = store.LoadProblem();
  return true;
}

void TDecoderViewWindow::PlaceCursorAt(Qt::MouseButton button, QPoint device) {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  if (device.x() < layout.PlotLeft()) return;  // the label column
  // The layout turns the device column into a sample of the current view. Buttons other than left
  // and right do nothing.
  const int sample = layout.SampleAt(device.x());
  if (button == Qt::LeftButton)
    view::PlaceCursor1(m_form.State, m_form.ChartHost(), sample, true);
  else if (button == Qt::RightButton)
    view::PlaceCursor2(m_form.State, m_form.ChartHost(), sample, true);
}

void TDecoderViewWindow::ZoomAt(QPoint device, bool zoomIn) {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  TAnalyzerState& s = m_form.State;
  // The length is inclusive of both ends, matching the ViewLast set below, which is first + length
  // - 1.
  const view::TSampleRange v = view::SafeView(s);
  const int n = v.Length();
  // The lengths of Z+ and Z-: half down to 16, double up to the whole buffer.
  if (zoomIn && n <= 16) return;
  if (!zoomIn && n >= kSampleCount) return;
  // The division is on whole numbers: 100 becomes 50, 50 becomes 26 and 26 becomes 14. The limit
  // above looks at the length before the step, so 14 is reached but not shortened further.
  // Doubling is capped at the buffer.
  const int newLength = std::min(zoomIn ? n - 2 * (n / 4) : 2 * n, kSampleCount);
  // A pointer over the label column counts as being at the left edge of the plot.
  const int p = layout.SampleAt(std::max(device.x(), layout.PlotLeft()));
  // The sample under the pointer stays where it is in the window.
  const double fraction = static_cast<double>(p - v.first) / n;
  // With the view at 100 to 199 and the pointer on sample 150, the fraction is 0.5. Zooming in to
  // 50 samples gives first = 150 - 25 = 125, so 150 is again in the middle.
  int first = p - static_cast<int>(fraction * newLength);
  // Near the ends of the buffer the view is pushed back inside, and the sample under the pointer
  // shifts. The cap on newLength keeps the upper bound from going below 0, which clamp requires.
  first = std::clamp(first, 0, kSampleCount - newLength);
  s.ViewFirst = static_cast<std::int16_t>(first);
  s.ViewLast = static_cast<std::int16_t>(first + newLength - 1);
  m_form.RedrawView(s.ViewFirst, s.ViewLast);
}

QString TDecoderViewWindow::ToolTipAt(QPoint device) const {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  const auto ref = layout.BoxAt(m_model, device.x(), device.y());
  // An empty text tells the canvas to hide the tooltip.
  if (!ref) return {};
  const view::TAnnotation& a = view::Get(m_model, *ref);
  const TAnalyzerState& s = State();
  QStringList lines;
  for (const std::string& t : a.texts) lines << QString::fromStdString(t);
  lines << WithTime(s, QStringLiteral("Start: sample %1").arg(a.start), a.start);
  lines << WithTime(s, QStringLiteral("End: sample %1").arg(a.end), a.end);
  // The end sample belongs to the annotation, hence the 1: start 10 and end 19 make 10 samples.
  lines << WithTime(s, QStringLiteral("Length: %1").arg(Samples(a.end - a.start + 1)),
                    a.end - a.start + 1);
  return lines.join('\n');
}

void TDecoderViewWindow::RowClicked(int viewRow) {
  // The clicked row counts only what the filter leaves, in sorted order, so it has to be mapped
  // back before m_rows is asked.
  const QModelIndex source = m_filtered->mapToSource(m_filtered->index(viewRow, 0));
  if (!source.isValid()) return;
  const int i = m_rows->item(source.row(), 0)->data(kRefRole).toInt();
  if (i < 0 || i >= static_cast<int>(m_refs.size())) return;
  const int start = view::Get(m_model, m_refs[static_cast<std::size_t>(i)]).start;
  view::CenterView(m_form.State, m_form.ChartHost(), start);
  view::PlaceCursor1(m_form.State, m_form.ChartHost(), start, true);
}

void TDecoderViewWindow::ExportCsvClick() {
  const QString path = m_form.FileDialogs().SaveFileName(
      this, QStringLiteral("Comma-separated values (*.csv)"), QStringLiteral("annotations.csv"));
  if (path.isEmpty()) return;
  // Written from the model, so the table's filter and sorting do not limit or reorder what is
  // exported.
  WriteOrComplain(m_form, this, path, view::AnnotationCsv(State(), m_model));
}

void TDecoderViewWindow::ExportPictureClick() {
  const QString path = m_form.FileDialogs().SaveFileName(
      this, QStringLiteral("PNG picture (*.png);;SVG picture (*.svg)"),
      QStringLiteral("decoder-view.png"));
  if (path.isEmpty()) return;
  // The picture is drawn anew at scale 1 and not taken from the screen's pixels, so its size does
  // not depend on the screen's scale.
  const int width = std::max(Canvas->width(), 320);
  // The name alone decides the format: .svg in any case gives SVG, and every other ending gives
  // PNG.
  WriteOrComplain(m_form, this, path,
                  EndsWithSvg(path) ? view::DecoderViewSvg(State(), m_model, Style(1), width)
                                    : view::DecoderViewPng(State(), m_model, Style(1), width));
}

// ---- Size, place and choices -------------------------------------------------

void TDecoderViewWindow::Restore() {
  QFile file(QString::fromStdString(m_viewFile));
  // With no file, the defaults set in the constructor stay.
  if (!file.open(QIODevice::ReadOnly)) return;
  // A few key=value lines; anything unknown or broken is passed over.
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(64 * 1024).trimmed();
    // Splits at the first equals sign only, because the base64 values may end in equals signs of
    // their own. A line without one, or with nothing before it, is skipped.
    const int eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    if (key == "geometry")
      restoreGeometry(QByteArray::fromBase64(value));
    else if (key == "splitter")
      Splitter->restoreState(QByteArray::fromBase64(value));
    else if (key == "allChannels")
      AllChannels->setChecked(value == "1");
    else if (key == "i2c")
      ShowI2c->setChecked(value == "1");
    else if (key == "lcd")
      ShowLcd->setChecked(value == "1");
  }
}

// The keys must match those in Restore. Base64 as produced here holds no line breaks, so each
// value fits on its line.
void TDecoderViewWindow::Save() const {
  std::string text;
  text += "geometry=" + saveGeometry().toBase64().toStdString() + "\n";
  text += "splitter=" + Splitter->saveState().toBase64().toStdString() + "\n";
  text += std::string("allChannels=") + (AllChannels->isChecked() ? "1" : "0") + "\n";
  text += std::string("i2c=") + (ShowI2c->isChecked() ? "1" : "0") + "\n";
  text += std::string("lcd=") + (ShowLcd->isChecked() ? "1" : "0") + "\n";
  // Losing the window's place is no reason to bother the user.
  (void)ruva::link::WriteFileAtomically(m_viewFile, text);
}

// Closing the window only hides it, so this also saves on close, and the same window is shown
// again later.
void TDecoderViewWindow::hideEvent(QHideEvent* e) {
  Save();
  QWidget::hideEvent(e);
}

// ---- The form's side -----------------------------------------------------------

TDecoderViewWindow& DecoderViewWindowOf(TForm1& form) {
  auto* window = form.findChild<TDecoderViewWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  // The form becomes the parent and so owns the window; callers must not delete it.
  if (!window) window = new TDecoderViewWindow(form);
  return *window;
}

// Only looks for the window and never makes one, so redraws of the chart cost no decoding until
// the user has opened it.
void FollowDecoderView(TForm1& form) {
  auto* window = form.findChild<TDecoderViewWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  if (window && window->isVisible()) window->Follow();
}

void TForm1::DecoderView1Click() {
  TDecoderViewWindow& window = DecoderViewWindowOf(*this);
  window.show();
  // The window was not followed while hidden, so its model may be out of date and has to be
  // checked now.
  window.Follow();
  window.raise();
  window.activateWindow();
}

// The main chart as a PNG of its own pixels, or the decoder view as PNG or
// SVG (its text kept as text). Where the dialog cannot tell the choice, a
// name ending in .svg takes the decoder view's SVG and any other the chart.
void TForm1::ExportPicture1Click() {
  static const QString kChart = QStringLiteral("Chart as PNG (*.png)");
  static const QString kViewPng = QStringLiteral("Decoder view as PNG (*.png)");
  static const QString kViewSvg = QStringLiteral("Decoder view as SVG (*.svg)");
  QString chosen;
  const QString path = FileDialogs().SaveFileNameAs(
      this, kChart + ";;" + kViewPng + ";;" + kViewSvg, QStringLiteral("chart.png"), chosen);
  if (path.isEmpty()) return;
  // The dialog's chosen filter decides over the name. The ending counts only when no filter was
  // reported.
  const bool svg = chosen == kViewSvg || (chosen.isEmpty() && EndsWithSvg(path));
  if (svg || chosen == kViewPng) {
    TDecoderViewWindow& window = DecoderViewWindowOf(*this);
    // The window may have just been made, or have been hidden for a while. Without this the export
    // would hold an empty or outdated model.
    window.Follow();
    // A hidden window may never have been laid out, so its canvas width means nothing and a fixed
    // width is used.
    const int width = window.isVisible() ? window.Canvas->width() : view::kPictureWidth;
    const view::TDecoderViewStyle style = window.Style(1);
    WriteOrComplain(*this, this, path,
                    svg ? view::DecoderViewSvg(State, window.Model(), style, width)
                        : view::DecoderViewPng(State, window.Model(), style, width));
    return;
  }
  WriteOrComplain(*this, this, path, ChartPicturePng(*this));  // with the channels' names
}

void TForm1::ConnectPictureHandlers() {
  connect(DecoderView1, &QAction::triggered, this, &TForm1::DecoderView1Click);
  connect(ExportPicture1, &QAction::triggered, this, &TForm1::ExportPicture1Click);
}

}  // namespace ruva::analyzer
