/*
 * Shows a capture and its decoded annotations as a drawing above a sortable, filterable table,
 * with exports of both. The canvas turns mouse, wheel and key input into calls on its owner
 * window, which changes the cursors and the view in the main form's State, so both windows share
 * one position. Follow is the way in for outside changes: it decodes again only when the samples,
 * source mode, sample time or decoder choice differ from those last decoded, then redraws. Decode
 * fills m_model, and the table, the rows menu, the mark and the exports refer to it by index or
 * key, so they are brought up to date with it. Size, place and view choices go to a small settings
 * file, read in the constructor and written when the window hides or a choice changes.
 */
#include "analyzer/window/DecoderViewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analyzer/Unit21.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/tracks/Tracks.h"
#include "analyzer/view/Navigation.h"
#include "analyzer/view/Picture.h"
#include "analyzer/view/Png.h"
#include "analyzer/view/Readout.h"
#include "analyzer/window/BinaryOutputWindow.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/DecodeWait.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/FileSeams.h"
#include "link/AtomicFile.h"
#include "link/SmallFile.h"
#include "platform/Controls.h"

namespace ruva::analyzer {

namespace {

const char* const kWindowName = "DecoderViewWindow";
constexpr int kRefRole = Qt::UserRole + 1;  // on a row's first item: its index in m_refs
// What the table sorts by: a number for the Sample and Time columns, the text for the others.
// Sorted as shown text, sample 1000 would come before sample 900.
constexpr int kSortRole = Qt::UserRole;

QString Samples(int n) {
  return n == 1 ? QStringLiteral("1 sample") : QStringLiteral("%1 samples").arg(n);
}

// Adds the time in brackets only when there is one: an empty SampleTimeText leaves the sample
// count alone.
QString WithTime(const TAnalyzerState& s, const QString& what, long long samples) {
  const std::string time = view::SampleTimeText(s, samples);
  return time.empty() ? what : QStringLiteral("%1 (%2)").arg(what, QString::fromStdString(time));
}

// A view of the string's own memory, not a copy: the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool EndsWithSvg(const QString& path) { return path.endsWith(".svg", Qt::CaseInsensitive); }

// The writer reports success as an empty string; anything else is the reason, shown in a box under
// the path.
void WriteOrComplain(TForm1& form, QWidget* parent, const QString& path, const std::string& bytes) {
  const QString why = form.FileWriter().Write(path, Bytes(bytes));
  if (!why.isEmpty())
    form.Boxes().Show(parent, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), why),
                      QStringLiteral("I/O Error"), ruva::platform::TBoxIcon::Error);
}

// For content whose making can itself fail: then no file is touched, and the box shows that error
// instead of a write error.
void WriteOrComplain(TForm1& form, QWidget* parent, const QString& path,
                     const TResult<std::string>& bytes) {
  if (bytes) return WriteOrComplain(form, parent, path, bytes.Value());
  form.Boxes().Show(parent,
                    QStringLiteral("%1\n\n%2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(bytes.Error())),
                    QStringLiteral("I/O Error"), ruva::platform::TBoxIcon::Error);
}

// ---- The drawing -------------------------------------------------------------

TDecoderViewCanvas::TDecoderViewCanvas(TDecoderViewWindow& owner)
    : QWidget(&owner), m_owner(owner) {
  // Mouse tracking delivers moves without a button held, which the readout and the split cursor at
  // the label edge need. With WA_OpaquePaintEvent Qt does not clear the background first, since
  // paintEvent covers the widget with the finished picture.
  setObjectName("Canvas");
  setMinimumSize(320, 120);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Device pixels per widget pixel, never below 1. The drawing and its hit tests work in device
// pixels, while Qt's events, the bars and the label width use widget pixels.
double TDecoderViewCanvas::Scale() const { return std::max(1.0, devicePixelRatioF()); }

// Built afresh on each call from the current state, model and style, so hit tests see the same
// geometry that Redraw draws. The width is rounded up just as in Redraw; the two must stay alike.
view::TDecoderViewLayout TDecoderViewCanvas::Layout() const {
  return view::TDecoderViewLayout(m_owner.State(), m_owner.Model(), m_owner.Style(Scale()),
                                  static_cast<int>(std::ceil(width() * Scale())));
}

// From widget pixels to the drawing's: at a scale of 1.5 the point (100, 40) becomes (150, 60).
QPoint TDecoderViewCanvas::DevicePoint(QPointF p) const {
  return QPoint(static_cast<int>(p.x() * Scale()), static_cast<int>(p.y() * Scale()));
}

// Renders into m_pixels; paintEvent only copies that out, so whatever changes the look must come
// through here. The bars are updated before Layout() is taken: the layout reads the vertical bar's
// value, which a smaller range may just have cut back.
void TDecoderViewCanvas::Redraw() {
  const double scale = Scale();
  const int w = static_cast<int>(std::ceil(width() * scale));
  const int h = static_cast<int>(std::ceil(height() * scale));
  if (m_pixels.Width() != w || m_pixels.Height() != h) m_pixels.Resize(w, h);
  m_owner.UpdateBars();
  view::DrawDecoderView(m_owner.State(), m_owner.Model(), Layout(), m_pixels);
  m_owner.UpdateReadout();
  update();
}

void TDecoderViewCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_pixels.Width() == 0 || m_pixels.Height() == 0) return;
  // The image borrows the memory of m_pixels, four bytes to a pixel, and must not outlive this
  // call. With the ratio set, 1500 pixels at a scale of 1.5 fill 1000 widget pixels, one picture
  // pixel to each screen pixel.
  QImage image(reinterpret_cast<const uchar*>(m_pixels.Bits()), m_pixels.Width(), m_pixels.Height(),
               m_pixels.Width() * 4, QImage::Format_RGB32);
  image.setDevicePixelRatio(Scale());
  p.drawImage(QPoint(0, 0), image);
}

void TDecoderViewCanvas::resizeEvent(QResizeEvent*) { Redraw(); }

// The edge can be grabbed within 3 widget pixels on either side; at a scale of 2 that is 6 device
// pixels.
bool TDecoderViewCanvas::OnLabelEdge(QPoint device) const {
  return std::abs(device.x() - Layout().PlotLeft()) <= static_cast<int>(3 * Scale());
}

// A left press on the label edge starts resizing. Elsewhere it may still become a click or a pan,
// so only its place and the view's start are noted, and mouseReleaseEvent places the cursor if no
// pan came of it. Other buttons act at once.
void TDecoderViewCanvas::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton && OnLabelEdge(DevicePoint(e->position()))) {
    m_resizingLabels = true;
    return;
  }
  if (e->button() == Qt::LeftButton) {
    m_press = e->position().toPoint();
    m_pressFirst = m_owner.State().ViewFirst;
    m_panning = false;
    return;
  }
  m_owner.PlaceCursorAt(e->button(), DevicePoint(e->position()));
}

void TDecoderViewCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (m_resizingLabels && (e->buttons() & Qt::LeftButton)) {
    // The labels begin at the widget's left edge, so the pointer's x is the new width, in widget
    // pixels.
    m_owner.SetLabelWidth(e->position().toPoint().x());
    return;
  }
  setCursor(OnLabelEdge(DevicePoint(e->position())) ? Qt::SplitHCursor : Qt::ArrowCursor);
  if (m_press && (e->buttons() & Qt::LeftButton)) {
    const int dx = e->position().toPoint().x() - m_press->x();
    // Small jitter below the drag distance still counts as a click. Once panning has begun it
    // lasts until release, even if the pointer comes back to where it started.
    if (!m_panning && std::abs(dx) >= QApplication::startDragDistance()) m_panning = true;
    if (m_panning) {
      const view::TDecoderViewLayout l = Layout();
      const double plot = std::max(l.Width() - l.PlotLeft(), 1);
      // Pixels to samples: with 400 samples over a plot of 800 device pixels at scale 1, a drag of
      // 100 to the right is 50 samples, and the view starts 50 earlier. Each move is reckoned from
      // the start at the press, so rounding does not add up.
      const int samples = static_cast<int>(std::lround(dx * Scale() * l.View().Length() / plot));
      m_owner.PanTo(m_pressFirst - samples);
    }
    return;
  }
  m_owner.PointerAt(DevicePoint(e->position()));
}

void TDecoderViewCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_resizingLabels) {
    m_resizingLabels = false;
    return;
  }
  if (e->button() != Qt::LeftButton || !m_press) return;
  // A click counts where the button went down, not where it came up, so jitter during the click
  // does not shift the cursor.
  if (!m_panning) m_owner.PlaceCursorAt(Qt::LeftButton, DevicePoint(QPointF(*m_press)));
  m_press.reset();
  m_panning = false;
}

void TDecoderViewCanvas::leaveEvent(QEvent*) { m_owner.PointerAt(std::nullopt); }

void TDecoderViewCanvas::wheelEvent(QWheelEvent* e) {
  constexpr int kNotch = 120;
  // Shift turns the wheel into a pan, as a horizontal wheel is.
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // Both axes are added under Shift, because a platform may already have turned the Shift wheel
  // into a horizontal one.
  const int horizontal = shift ? e->angleDelta().y() + e->angleDelta().x() : e->angleDelta().x();
  const int vertical = shift ? 0 : e->angleDelta().y();
  // Fine wheels and touchpads send parts of a notch, so the rest is carried between events. Three
  // events of 50 make 150: one step is taken and 30 stays for the next. A positive sum moves the
  // view towards the start by an eighth of its length.
  m_panRest += horizontal;
  while (m_panRest >= kNotch || m_panRest <= -kNotch) {
    const bool forward = m_panRest > 0;
    m_panRest += forward ? -kNotch : kNotch;
    m_owner.PanBy(forward ? -0.125 : 0.125);
  }
  // The same carrying for the zoom, with a rest of its own so that panning never eats into it.
  // Each notch zooms about the pointer.
  m_wheelRest += vertical;
  while (m_wheelRest >= kNotch || m_wheelRest <= -kNotch) {
    const bool forward = m_wheelRest > 0;
    m_wheelRest += forward ? -kNotch : kNotch;
    m_owner.ZoomAt(DevicePoint(e->position()), forward);
  }
  e->accept();
}

void TDecoderViewCanvas::keyPressEvent(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  switch (e->key()) {
    case Qt::Key_Left:
      m_owner.PanBy(shift ? -1.0 : -0.125);
      break;
    case Qt::Key_Right:
      m_owner.PanBy(shift ? 1.0 : 0.125);
      break;
    case Qt::Key_Home:
      m_owner.PanTo(0);
      break;
    case Qt::Key_End:
      m_owner.PanTo(kSampleCount);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
      // Only the x matters to ZoomAt. The middle is that of the whole widget, label column
      // included.
      const QPoint middle(width() / 2, 0);
      m_owner.ZoomAt(DevicePoint(QPointF(middle)), e->key() == Qt::Key_Plus);
      break;
    }
    default:
      // The base class ignores the event, which lets it go on to the parent; returning here keeps
      // it from being accepted below.
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

// Tooltips are made on demand from what lies under the pointer. With nothing there the old tip is
// hidden, as it would otherwise stay up over the wrong spot.
bool TDecoderViewCanvas::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = m_owner.ToolTipAt(DevicePoint(help->pos()));
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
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
                                        : form.WorkDir() + "/" + kDecoderViewFile) {
  // DecoderViewWindowOf and FollowDecoderView find the window among the form's children by this
  // name.
  setObjectName(kWindowName);
  setWindowTitle(QStringLiteral("Decoder View"));
  AllChannels =
      platform::Named(new QCheckBox(QStringLiteral("All eight channels"), this), "AllChannels");
  AllRows = platform::Named(new QCheckBox(QStringLiteral("Show all rows"), this), "AllRows");
  AllRows->setToolTip(QStringLiteral("Rows without annotations in this capture too"));
  // The native analyzers read fixed channels: on any other capture they
  // decode junk, so they wait until asked for.
  ShowI2c = platform::Named(new QCheckBox(QStringLiteral("I2C analyzer"), this), "ShowI2c");
  ShowLcd = platform::Named(new QCheckBox(QStringLiteral("LCD analyzer"), this), "ShowLcd");
  Rows = platform::Named(new QPushButton(QStringLiteral("Rows"), this), "Rows");
  RowsMenu = platform::Named(new QMenu(Rows), "RowsMenu");
  Rows->setMenu(RowsMenu);
  Fit = platform::Named(new QPushButton(QStringLiteral("Zoom to Fit"), this), "Fit");
  ToCursors =
      platform::Named(new QPushButton(QStringLiteral("Zoom to Cursors"), this), "ToCursors");
  ExportPicture =
      platform::Named(new QPushButton(QStringLiteral("Export Picture..."), this), "ExportPicture");
  ExportCsv = platform::Named(new QPushButton(QStringLiteral("Export CSV..."), this), "ExportCsv");
  Binary = platform::Named(new QPushButton(QStringLiteral("Binary Output..."), this), "Binary");
  Status = platform::Named(new QLabel(this), "Status");
  Status->setWordWrap(true);
  Status->setStyleSheet(QStringLiteral("color: #b00000"));
  Status->hide();
  Canvas = new TDecoderViewCanvas(*this);
  HorizontalBar = platform::Named(new QScrollBar(Qt::Horizontal, this), "HorizontalBar");
  VerticalBar = platform::Named(new QScrollBar(Qt::Vertical, this), "VerticalBar");
  Readout = platform::Named(new QLabel(this), "Readout");
  Readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Filter = platform::Named(new QLineEdit(this), "Filter");
  Filter->setPlaceholderText(QStringLiteral("Filter: a text in any column"));
  Filter->setClearButtonEnabled(true);

  m_rows = new QStandardItemModel(0, 5, this);
  m_filtered = new QSortFilterProxyModel(this);
  m_filtered->setSourceModel(m_rows);
  // Column -1 makes the proxy look for the filter text in all columns.
  m_filtered->setFilterKeyColumn(-1);
  m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
  m_filtered->setSortRole(kSortRole);
  Table = platform::Named(new QTableView(this), "Table");
  Table->setModel(m_filtered);
  Table->setSortingEnabled(true);
  // The first order, by sample. FillTable reads it back from the header and keeps it, or the
  // user's later one, through each refill.
  Table->sortByColumn(0, Qt::AscendingOrder);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);

  auto* top = new QHBoxLayout;
  top->addWidget(AllChannels);
  top->addWidget(AllRows);
  top->addWidget(ShowI2c);
  top->addWidget(ShowLcd);
  top->addWidget(Rows);
  top->addStretch();
  // Under the drawing: the moves and the exports, then the readout.
  Readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* under = new QHBoxLayout;
  under->addWidget(Fit);
  under->addWidget(ToCursors);
  under->addStretch();
  under->addWidget(Binary);
  under->addWidget(ExportPicture);
  under->addWidget(ExportCsv);
  auto* upper = new QWidget(this);
  auto* grid = new QGridLayout(upper);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(Canvas, 0, 0);
  grid->addWidget(VerticalBar, 0, 1);
  grid->addWidget(HorizontalBar, 1, 0);
  grid->addWidget(Readout, 2, 0, 1, 2);
  grid->addLayout(under, 3, 0, 1, 2);
  grid->setRowStretch(0, 1);
  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(Filter);
  lowerLayout->addWidget(Table);
  Splitter = platform::Named(new QSplitter(Qt::Vertical, this), "Splitter");
  Splitter->addWidget(upper);
  Splitter->addWidget(lower);
  // Extra height is shared three to one between the drawing and the table.
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Status);
  layout->addWidget(Splitter);
  resize(1000, 720);
  // Runs after the widgets exist and the default size is set, as it overrides both, but before the
  // connections below: ticking a restored box must not start a decode or write the file that is
  // being read.
  Restore();

  // The native analyzers change what is decoded; the other two only what is drawn.
  for (QCheckBox* box : {ShowI2c, ShowLcd})
    connect(box, &QCheckBox::toggled, this, [this] { ChoicesChanged(); });
  for (QCheckBox* box : {AllChannels, AllRows})
    connect(box, &QCheckBox::toggled, this, [this] { StyleChanged(); });
  // A hidden window skips the work here and in the next handler: DecoderView1Click calls Follow
  // when it opens again, which catches up on both.
  connect(&form.ChannelNaming(), &TChannelNaming::Changed, this, [this] {
    if (isVisible()) Canvas->Redraw();
  });
  connect(&form.DecoderChoices(), &TDecoderChoiceStore::Changed, this, [this] {
    if (isVisible()) Follow();
  });
  connect(Filter, &QLineEdit::textChanged, m_filtered,
          &QSortFilterProxyModel::setFilterFixedString);
  connect(Table, &QTableView::clicked, this, [this](const QModelIndex& i) {
    RowClicked(i.row(), QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
  });
  // The keyboard moves the current row: it follows like a click.
  connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            // A mouse press moves the current row too. It is left to the clicked handler, so that
            // the row is handled once and with its Ctrl key.
            if (now.isValid() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
              RowClicked(now.row());
          });
  // The table's own Ctrl+C copies one cell: the rows are taken first.
  Table->installEventFilter(this);
  connect(ExportCsv, &QPushButton::clicked, this, &TDecoderViewWindow::ExportCsvClick);
  connect(ExportPicture, &QPushButton::clicked, this, &TDecoderViewWindow::ExportPictureClick);
  connect(Binary, &QPushButton::clicked, this, &TDecoderViewWindow::BinaryClick);
  connect(Fit, &QPushButton::clicked, this, &TDecoderViewWindow::ZoomToFit);
  connect(ToCursors, &QPushButton::clicked, this, &TDecoderViewWindow::ZoomToCursors);
  // UpdateBars sets the bars with their signals blocked, so these two handlers run for the user's
  // moves and not in answer to a redraw.
  connect(HorizontalBar, &QScrollBar::valueChanged, this, [this](int v) {
    if (v != State().ViewFirst) PanTo(v);
  });
  connect(VerticalBar, &QScrollBar::valueChanged, this, [this] { Canvas->Redraw(); });
}

bool TDecoderViewWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Table && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
    CopySelectedRows();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

TDecoderViewWindow::~TDecoderViewWindow() {
  // A hidden window was saved by hideEvent. One still visible must be saved here, while its
  // widgets exist: once this destructor is done, the base class no longer reaches this class's
  // hideEvent.
  if (isVisible()) Save();
}

const TAnalyzerState& TDecoderViewWindow::State() const { return m_form.State; }

// Collects the widgets' present choices for one layout. The bar counts widget pixels, so its value
// is scaled: 30 becomes 45 at a scale of 1.5. Passing 1 gives sizes in widget pixels, as
// UpdateBars and the picture export want.
view::TDecoderViewStyle TDecoderViewWindow::Style(double scale) const {
  view::TDecoderViewStyle style;
  style.scale = scale;
  style.allChannels = AllChannels->isChecked();
  style.allRows = AllRows->isChecked();
  style.hiddenRows = m_hiddenRows;
  style.scrollY = static_cast<int>(VerticalBar->value() * scale);
  style.marked = m_marked;
  style.labelWidth = m_labelWidth;
  const TNames names = m_form.ChannelNaming().Names();
  style.channelNames.assign(names.begin(), names.end());
  return style;
}

void TDecoderViewWindow::Follow() {
  const TAnalyzerState& s = State();
  // Called first because it also refreshes m_stacks and m_choiceError, which Decode uses.
  const bool choiceChanged = ReadChoice();
  if (choiceChanged || !m_decodedSamples || *m_decodedSamples != s.Samples ||
      m_decodedMode != s.SourceMode || m_decodedTime != s.SampleTime)
    Decode();
  Canvas->Redraw();
}

// StyleChanged follows for its redraw and save; Decode itself does neither.
void TDecoderViewWindow::ChoicesChanged() {
  Decode();
  StyleChanged();
}

void TDecoderViewWindow::StyleChanged() {
  Canvas->Redraw();
  if (isVisible()) Save();
}

// Replaces the model and everything that points into it. m_marked and m_refs hold indices into
// m_model, so the mark is dropped at the start and FillTable collects the refs anew; a ref kept
// from an earlier model could name another annotation or none.
void TDecoderViewWindow::Decode() {
  const TAnalyzerState& s = State();
  m_model.clear();
  m_marked.reset();
  // On the window's thread, so within the window's decode limit: a decoder
  // that never returns is stopped by the worker, and its message shown.
  tracks::TTracks built =
      tracks::BuildTracks(CaptureOf(s), {ShowI2c->isChecked(), ShowLcd->isChecked(), m_stacks,
                                         srd::TDecodeLimits{kWindowDecodeLimitSeconds, nullptr}});
  m_model = std::move(built.model);
  // A fault in the stored choice goes before the decoder's own error, since what was decoded then
  // is not the choice the file was meant to hold.
  m_decodeError = m_choiceError.empty() ? built.error : m_choiceError;
  ShowStatus();
  // Noted even when the decode failed or ran into its limit. Otherwise each Follow would try again
  // and could hold up the window for the whole limit every time.
  m_decodedSamples = s.Samples;
  m_decodedMode = s.SourceMode;
  m_decodedTime = s.SampleTime;
  FillTable();
  FillRowsMenu();
}

// One ticked entry for each row of the model. The keys in m_hiddenRows that match no present row
// are left there, so a row is hidden again when its decoder comes back.
void TDecoderViewWindow::FillRowsMenu() {
  RowsMenu->clear();
  for (const view::TDecoderTrack& t : m_model)
    for (const view::TAnnotationRow& r : t.rows) {
      const std::string key = view::RowKey(t, r);
      QAction* action = RowsMenu->addAction(QString::fromStdString(key));
      action->setCheckable(true);
      action->setChecked(std::find(m_hiddenRows.begin(), m_hiddenRows.end(), key) ==
                         m_hiddenRows.end());
      // Connected after setChecked, so filling the menu does not report rows as toggled. The key
      // is captured by value, as the loop's own copy is gone by the time the action fires.
      connect(action, &QAction::toggled, this, [this, key](bool on) { SetRowShown(key, on); });
    }
  Rows->setEnabled(!RowsMenu->isEmpty());
}

// Both directions test for the key first, so it is never listed twice and asking again for the
// same state is harmless to the list.
void TDecoderViewWindow::SetRowShown(const std::string& key, bool shown) {
  const auto it = std::find(m_hiddenRows.begin(), m_hiddenRows.end(), key);
  if (shown && it != m_hiddenRows.end()) m_hiddenRows.erase(it);
  if (!shown && it == m_hiddenRows.end()) m_hiddenRows.push_back(key);
  Canvas->Redraw();
  if (isVisible()) Save();
}

void TDecoderViewWindow::SetLabelWidth(int width) {
  // From 60 to half the canvas: 60 to 500 when that is 1000 wide. The inner max keeps the upper
  // bound from falling below 60, which std::clamp does not allow. The width is not saved at each
  // step of the drag, but with the next Save, such as the one on hiding.
  m_labelWidth = std::clamp(width, 60, std::max(60, Canvas->width() / 2));
  Canvas->Redraw();
}

void TDecoderViewWindow::UpdateBars() {
  const TAnalyzerState& s = State();
  const view::TSampleRange v = view::SafeView(s);
  {
    // Without the block, setValue would reach PanTo from within a redraw. The range ends where the
    // last sample meets the right edge, and a single step is an eighth of the view: 50 samples of
    // 400.
    const QSignalBlocker block(HorizontalBar);
    HorizontalBar->setRange(0, kSampleCount - v.Length());
    HorizontalBar->setPageStep(v.Length());
    HorizontalBar->setSingleStep(std::max(1, v.Length() / 8));
    HorizontalBar->setValue(v.first);
  }
  // The rows' height in the widget's own pixels, unscrolled.
  view::TDecoderViewStyle style = Style(1);
  style.scrollY = 0;
  // Rows 500 high in a canvas of 300 overflow by 200, so the bar runs from 0 to 200. Leaving the
  // scroll position in would make the height depend on the very value being set.
  const int natural = view::TDecoderViewLayout(s, m_model, style, Canvas->width()).NaturalHeight();
  const int overflow = std::max(0, natural - Canvas->height());
  // The handler of this bar calls Redraw, which calls back here, so its signals are blocked as
  // well.
  const QSignalBlocker block(VerticalBar);
  VerticalBar->setRange(0, overflow);
  VerticalBar->setPageStep(std::max(1, Canvas->height()));
  VerticalBar->setSingleStep(view::kRowPitch);
  // Disabled rather than hidden: showing it would change the drawing's width.
  VerticalBar->setEnabled(overflow > 0);
}

void TDecoderViewWindow::UpdateReadout() {
  QString text = QString::fromStdString(view::CursorDeltaText(State()));
  if (!m_pointerText.isEmpty()) text += QStringLiteral("      ") + m_pointerText;
  Readout->setText(text);
}

// Leaves the pointer's part empty off the canvas, over the labels and where there is no channel.
// The text is kept in m_pointerText, so a redraw without a mouse move still shows it beside the
// cursor distance.
void TDecoderViewWindow::PointerAt(std::optional<QPoint> device) {
  m_pointerText.clear();
  if (device) {
    const view::TDecoderViewLayout layout = Canvas->Layout();
    if (device->x() >= layout.PlotLeft())
      if (const auto channel = layout.ChannelAt(device->y())) {
        const view::TPulse p = view::PulseAt(State(), *channel, layout.SampleAt(device->x()));
        m_pointerText = QString::fromStdString(
            view::PulseText(State(), p, view::ChannelName(layout.Style(), *channel)));
      }
  }
  UpdateReadout();
}

void TDecoderViewWindow::FillTable() {
  const TAnalyzerState& s = State();
  m_refs = view::AllAnnotations(m_model);
  // Read before the model is cleared and put back once the rows are in, so a new decode keeps the
  // sorting the user chose.
  const int sortColumn = Table->horizontalHeader()->sortIndicatorSection();
  const Qt::SortOrder order = Table->horizontalHeader()->sortIndicatorOrder();
  Table->setSortingEnabled(false);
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
    // Position i in m_refs stays with the row however the proxy sorts or filters it. Only column 0
    // carries it, so RowClicked and ShownRefs ask that column.
    sample->setData(i, kRefRole);
    auto* time = new QStandardItem(QString::fromStdString(view::SampleTimeText(s, a.start)));
    // The time sorts by its sample number, as its text, with units, would not sort by size.
    time->setData(a.start, kSortRole);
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

// The settings file's error and the decoder's are kept apart and shown together, so a new decode
// replaces only its own line. With neither, the label is hidden and takes no room.
void TDecoderViewWindow::ShowStatus() {
  QStringList lines;
  if (!m_viewError.empty()) lines << QString::fromStdString(m_viewError);
  if (!m_decodeError.empty())
    lines << QStringLiteral("Protocol decoder: %1").arg(QString::fromStdString(m_decodeError));
  Status->setText(lines.join('\n'));
  Status->setVisible(!lines.isEmpty());
}

// Reports whether the choice differs from the one last read. The load problem is part of the
// compared text, so its coming or going counts as a change too; the first call is true, as there
// is nothing to compare with.
bool TDecoderViewWindow::ReadChoice() {
  const TDecoderChoiceStore& store = m_form.DecoderChoices();
  std::string text = srd::ChoiceText(store.Choice()) + store.LoadProblem();
  if (m_choiceText && *m_choiceText == text) return false;
  m_choiceText = text;
  m_stacks = store.Choice().Active();
  m_choiceError = store.LoadProblem();
  return true;
}

void TDecoderViewWindow::PlaceCursorAt(Qt::MouseButton button, QPoint device) {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  if (device.x() < layout.PlotLeft()) return;  // the label column
  const int sample = layout.SampleAt(device.x());
  if (button == Qt::LeftButton)
    view::PlaceCursor1(m_form.State, m_form.ChartHost(), sample, true);
  else if (button == Qt::RightButton)
    view::PlaceCursor2(m_form.State, m_form.ChartHost(), sample, true);
}

void TDecoderViewWindow::ZoomAt(QPoint device, bool zoomIn) {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  // The position and the width are both measured from the plot's left edge in device pixels, so
  // the screen's scale cancels out.
  view::WheelZoomAt(m_form.State, m_form.ChartHost(), device.x() - layout.PlotLeft(),
                    layout.Width() - layout.PlotLeft(), zoomIn);
}

void TDecoderViewWindow::PanBy(double windows) {
  const view::TSampleRange v = view::SafeView(State());
  const int step = static_cast<int>(std::lround(windows * v.Length()));
  // At least one sample, or a deep zoom could not be panned: an eighth of 3 samples rounds to 0
  // and becomes 1 in the direction asked for. With 400 samples it is 50.
  PanTo(v.first + (step == 0 ? (windows < 0 ? -1 : 1) : step));
}

void TDecoderViewWindow::PanTo(int first) {
  view::PanViewTo(m_form.State, m_form.ChartHost(), first);
}

void TDecoderViewWindow::ZoomToFit() {
  // The range names its last sample, hence the minus one.
  view::ShowRange(m_form.State, m_form.ChartHost(), 0, kSampleCount - 1);
}

void TDecoderViewWindow::ZoomToCursors() {
  view::ShowRange(m_form.State, m_form.ChartHost(), State().Cursor1, State().Cursor2);
}

// Tries the label column, then a channel's pulse, then an annotation's box; the first that fits
// gives the text. An empty result tells the canvas to hide the tip.
QString TDecoderViewWindow::ToolTipAt(QPoint device) const {
  const view::TDecoderViewLayout layout = Canvas->Layout();
  if (const auto label = layout.LabelAt(m_model, device.x(), device.y()))
    return QString::fromStdString(*label);
  const TAnalyzerState& s = State();
  if (device.x() >= layout.PlotLeft())
    if (const auto channel = layout.ChannelAt(device.y())) {
      const view::TPulse p = view::PulseAt(s, *channel, layout.SampleAt(device.x()));
      return QString::fromStdString(
          view::PulseText(s, p, view::ChannelName(layout.Style(), *channel)));
    }
  const auto ref = layout.BoxAt(m_model, device.x(), device.y());
  if (!ref) return {};
  const view::TAnnotation& a = view::Get(m_model, *ref);
  QStringList lines;
  for (const std::string& t : a.texts) lines << QString::fromStdString(t);
  lines << WithTime(s, QStringLiteral("Start: sample %1").arg(a.start), a.start);
  lines << WithTime(s, QStringLiteral("End: sample %1").arg(a.end), a.end);
  // Start and end both belong to the annotation: from sample 100 to 107 is 8 samples.
  lines << WithTime(s, QStringLiteral("Length: %1").arg(Samples(a.end - a.start + 1)),
                    a.end - a.start + 1);
  return lines.join('\n');
}

void TDecoderViewWindow::RowClicked(int viewRow, bool placeCursors) {
  // The click counts rows as sorted and filtered, so it is mapped back to the row in m_rows before
  // the ref is looked up.
  const QModelIndex source = m_filtered->mapToSource(m_filtered->index(viewRow, 0));
  if (!source.isValid()) return;
  const int i = m_rows->item(source.row(), 0)->data(kRefRole).toInt();
  if (i < 0 || i >= static_cast<int>(m_refs.size())) return;
  const view::TAnnotationRef ref = m_refs[static_cast<std::size_t>(i)];
  const view::TAnnotation& a = view::Get(m_model, ref);
  m_marked = ref;
  // The cursors stay where the user put them unless asked: reports between
  // them keep their range.
  if (placeCursors) {
    // Both ends in view, where the cursors can be placed.
    const int start = a.start, end = a.end;
    const view::TSampleRange v = view::SafeView(State());
    // An annotation that leaves two samples to spare is centred at the present zoom: up to 98
    // samples in a view of 100. A longer one changes the zoom to show it with 8 more samples on
    // each side.
    if (end - start + 1 <= v.Length() - 2)
      view::CenterView(m_form.State, m_form.ChartHost(), (start + end) / 2);
    else
      view::ShowRange(m_form.State, m_form.ChartHost(), start - 8, end + 8);
    view::PlaceCursor1(m_form.State, m_form.ChartHost(), start, true);
    view::PlaceCursor2(m_form.State, m_form.ChartHost(), end, true);
  } else {
    view::CenterView(m_form.State, m_form.ChartHost(), a.start);
  }
  // The mark belongs to this window alone, so it is drawn here whether or not the view moved.
  Canvas->Redraw();
}

// Walks the proxy and not the model, so the CSV holds just the rows the filter lets through, in
// the table's order.
std::vector<view::TAnnotationRef> TDecoderViewWindow::ShownRefs() const {
  std::vector<view::TAnnotationRef> shown;
  for (int row = 0; row < m_filtered->rowCount(); ++row) {
    const QModelIndex source = m_filtered->mapToSource(m_filtered->index(row, 0));
    const int i = m_rows->item(source.row(), 0)->data(kRefRole).toInt();
    if (i >= 0 && i < static_cast<int>(m_refs.size()))
      shown.push_back(m_refs[static_cast<std::size_t>(i)]);
  }
  return shown;
}

QString TDecoderViewWindow::SelectedRowsText() const {
  QModelIndexList rows = Table->selectionModel()->selectedRows();
  // The selection comes in no promised order; sorted by row, the text reads as the table does.
  // Tabs and line ends let it paste into a spreadsheet as cells.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& r : rows) {
    QStringList cells;
    for (int c = 0; c < m_filtered->columnCount(); ++c)
      cells << m_filtered->index(r.row(), c).data().toString();
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

void TDecoderViewWindow::CopySelectedRows() {
  const QString text = SelectedRowsText();
  // With nothing selected the clipboard keeps what it had.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TDecoderViewWindow::ExportCsvClick() {
  const QString path = m_form.FileDialogs().SaveFileName(
      this, QStringLiteral("Comma-separated values (*.csv)"), QStringLiteral("annotations.csv"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  const std::vector<view::TAnnotationRef> shown = ShownRefs();
  WriteOrComplain(m_form, this, path, view::AnnotationCsv(State(), m_model, shown));
}

void TDecoderViewWindow::ExportPictureClick() {
  const QString path = m_form.FileDialogs().SaveFileName(
      this, QStringLiteral("PNG picture (*.png);;SVG picture (*.svg)"),
      QStringLiteral("decoder-view.png"));
  if (path.isEmpty()) return;
  const int width = std::max(Canvas->width(), 320);
  // Scale 1 gives the same picture size on any screen. The mark only shows which table row was
  // clicked last, so it is left out of the file.
  view::TDecoderViewStyle style = Style(1);
  style.marked.reset();
  // The ending picks the format, and any other than .svg gets PNG. The SVG text is wrapped in a
  // TResult so that both branches have one type.
  WriteOrComplain(m_form, this, path,
                  EndsWithSvg(path)
                      ? TResult<std::string>(view::DecoderViewSvg(State(), m_model, style, width))
                      : view::DecoderViewPng(State(), m_model, style, width));
}

void TDecoderViewWindow::BinaryClick() {
  if (!m_binary) m_binary = new TBinaryOutputWindow(m_form, this);
  // Brings m_stacks up to the current choice before it is handed over. The output window is made
  // at the first click and refreshed at each one.
  ReadChoice();
  m_binary->Refresh(m_stacks);
  m_binary->show();
  m_binary->raise();
}

// ---- Size, place and choices -------------------------------------------------

void TDecoderViewWindow::Restore() {
  // Read whole only when it is a small regular file: a huge one or a link to a
  // device would block the window's opening or fill memory.
  auto text = ruva::link::ReadSmallFile(m_viewFile, ruva::link::kMaxSettingsFile,
                                        ruva::link::EMissingFile::Empty);
  if (!text) {
    m_viewError = text.Error() + "; the window opens with its usual size and choices";
    ShowStatus();
    return;
  }
  // A few key=value lines; anything unknown or broken is passed over.
  for (const QByteArray& raw : QByteArray::fromStdString(text.Value()).split('\n')) {
    const QByteArray line = raw.trimmed();
    // The first equals sign ends the key. Base64 values may end in equals signs of their own,
    // which stay in the value.
    const int eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    // Whether the geometry was accepted decides in Place between the kept position and one beside
    // the main window. Further down, a labelWidth that is no number reads as 0 and becomes 60.
    if (key == "geometry")
      m_restoredPlace = restoreGeometry(QByteArray::fromBase64(value));
    else if (key == "splitter")
      Splitter->restoreState(QByteArray::fromBase64(value));
    else if (key == "allChannels")
      AllChannels->setChecked(value == "1");
    else if (key == "i2c")
      ShowI2c->setChecked(value == "1");
    else if (key == "lcd")
      ShowLcd->setChecked(value == "1");
    else if (key == "labelWidth")
      m_labelWidth = std::clamp(value.toInt(), 60, 2000);
    else if (key == "allRows")
      AllRows->setChecked(value == "1");
    else if (key == "hidden") {
      m_hiddenRows.clear();
      // The row keys are joined by line ends and packed as base64, so the list fits on one line of
      // the file whatever the keys contain.
      for (const QByteArray& row : QByteArray::fromBase64(value).split('\n'))
        if (!row.isEmpty()) m_hiddenRows.push_back(row.toStdString());
    }
  }
}

void TDecoderViewWindow::Save() const {
  std::string text;
  text += "geometry=" + saveGeometry().toBase64().toStdString() + "\n";
  text += "splitter=" + Splitter->saveState().toBase64().toStdString() + "\n";
  text += std::string("allChannels=") + (AllChannels->isChecked() ? "1" : "0") + "\n";
  text += std::string("i2c=") + (ShowI2c->isChecked() ? "1" : "0") + "\n";
  text += std::string("lcd=") + (ShowLcd->isChecked() ? "1" : "0") + "\n";
  text += std::string("allRows=") + (AllRows->isChecked() ? "1" : "0") + "\n";
  text += "labelWidth=" + std::to_string(m_labelWidth) + "\n";
  QByteArray hidden;
  // Each key ends in a line end, the last one too; Restore drops the empty piece this leaves. The
  // key names written here must match those it compares with.
  for (const std::string& row : m_hiddenRows) hidden += QByteArray::fromStdString(row) + '\n';
  text += "hidden=" + hidden.toBase64().toStdString() + "\n";
  // Losing the window's place is no reason to bother the user.
  (void)ruva::link::WriteFileAtomically(m_viewFile, text);
}

void TDecoderViewWindow::showEvent(QShowEvent* e) {
  // Only the first show places the window; later ones leave it where the user moved it.
  if (!m_placed) Place();
  m_placed = true;
  QWidget::showEvent(e);
}

// First beside the main window, on its screen, never wider or taller than
// the screen's free area; a kept place that no screen shows any more is
// moved onto the main window's screen.
void TDecoderViewWindow::Place() {
  QScreen* screen = m_form.screen() ? m_form.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QRect frame = frameGeometry();
  // What the frame adds around the content. size() and resize() leave the frame out, while move()
  // and the screen's area count it, so it is taken off or added wherever the two meet.
  const QSize decoration = frame.size() - size();
  QSize want = size().boundedTo(free.size() - decoration);
  resize(want);
  if (m_restoredPlace) {
    bool shown = false;
    // Any overlap with any screen is enough to keep the restored place; the move below then brings
    // the window further in.
    for (QScreen* s : QGuiApplication::screens())
      shown = shown || s->availableGeometry().intersects(QRect(frame.topLeft(), want));
    if (shown) {
      // Pulled back inside its screen where it reaches past an edge.
      QScreen* own = QGuiApplication::screenAt(frame.center());
      // The centre may lie on no screen even when a corner is visible; then the main window's
      // screen is used. The inner max keeps the bounds in order when the frame is larger than the
      // area.
      const QRect area = own ? own->availableGeometry() : free;
      move(std::clamp(frame.left(), area.left(),
                      std::max(area.left(), area.right() - frame.width())),
           std::clamp(frame.top(), area.top(),
                      std::max(area.top(), area.bottom() - frame.height())));
      return;
    }
  }
  const QRect form = m_form.frameGeometry();
  // Beside it where there is room for a useful width, narrowed to that room.
  constexpr int kUseful = 640;
  // QRect's right() is the last pixel inside, hence the ones added. On a screen of 1920 with the
  // form ending at 1200 and 16 of decoration, 704 is left: over 640, so a window of 1000 is
  // narrowed to 704 and put at x 1200.
  const int right = free.right() + 1 - (form.right() + 1) - decoration.width();
  const int left = form.left() - free.left() - decoration.width();
  int x = 0;
  // A window already narrower than the useful width needs only room for itself. The right side is
  // tried first, then the left.
  if (right >= std::min(kUseful, want.width())) {
    want.setWidth(std::min(want.width(), right));
    x = form.right() + 1;
  } else if (left >= std::min(kUseful, want.width())) {
    want.setWidth(std::min(want.width(), left));
    x = form.left() - want.width() - decoration.width();
  } else {
    // No room on either side: it goes to the screen's right edge, over the main window, but not
    // past the left edge.
    x = std::max(free.left(), free.right() + 1 - want.width() - decoration.width());
  }
  resize(want);
  // Level with the main window's top, moved up when the bottom would not fit on the screen.
  const int y =
      std::clamp(form.top(), free.top(),
                 std::max(free.top(), free.bottom() + 1 - want.height() - decoration.height()));
  move(x, y);
}

void TDecoderViewWindow::hideEvent(QHideEvent* e) {
  Save();
  QWidget::hideEvent(e);
}

// ---- The form's side -----------------------------------------------------------

TDecoderViewWindow& DecoderViewWindowOf(TForm1& form) {
  // Made on the first request and found again later. The form is its parent and deletes it.
  auto* window = form.findChild<TDecoderViewWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  if (!window) window = new TDecoderViewWindow(form);
  return *window;
}

// Unlike DecoderViewWindowOf it never makes the window, so a user who has not opened the view pays
// for no decode.
void FollowDecoderView(TForm1& form) {
  auto* window = form.findChild<TDecoderViewWindow*>(kWindowName, Qt::FindDirectChildrenOnly);
  if (window && window->isVisible()) window->Follow();
}

void TForm1::DecoderView1Click() {
  TDecoderViewWindow& window = DecoderViewWindowOf(*this);
  // Shown before Follow, so that the place and size are settled when the picture is drawn. Follow
  // also picks up what changed while the window was hidden.
  window.show();
  window.Follow();
  window.raise();
  window.activateWindow();
}

void TForm1::ConnectPictureHandlers() {
  connect(DecoderView1, &QAction::triggered, this, &TForm1::DecoderView1Click);
  connect(ExportPicture1, &QAction::triggered, this, &TForm1::ExportPicture1Click);
}

}  // namespace ruva::analyzer
