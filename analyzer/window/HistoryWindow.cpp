/*
 * Lays out the window over the keeper's table model and turns what the user does into calls on the
 * keeper, which holds the captures, the condition and the comparison. Selecting a single row asks
 * the keeper to show that capture, and a change to a control of the AUTO-REPT row rebuilds the
 * whole condition from scratch. In the other direction the keeper's two signals name a row, which
 * is selected under m_selecting so that the selection does not call back into the keeper. The
 * window holds no copy of the condition, so a change to the controls has to be pushed to take
 * effect.
 */
#include "analyzer/window/HistoryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "analyzer/Unit21.h"
#include "analyzer/window/FileSeams.h"
#include "analyzer/window/HistoryKeeper.h"

namespace ruva::analyzer {

namespace hist = ruva::analyzer::history;

// The controls get their starting values before anything is connected, so filling them in calls
// neither SetCapacity nor ApplyCondition. One ApplyCondition at the end then brings the keeper and
// the enabled state of the controls into line with those values.
THistoryWindow::THistoryWindow(TForm1& f, THistoryKeeper& keeper)
    : QWidget(&f, Qt::Window), m_f(f), m_keeper(keeper) {
  setObjectName("HistoryWindow");
  setWindowTitle("History");
  auto* grid = new QGridLayout(this);

  List = new QTableView(this);
  List->setObjectName("List");
  List->setModel(&keeper.Model());
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->verticalHeader()->hide();
  List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 4);
  List->horizontalHeader()->setStretchLastSection(true);
  List->setColumnWidth(THistoryModel::Number, 50);
  List->setColumnWidth(THistoryModel::Time, 90);
  // Wide enough for its longest entry, AUTO-REPT, whatever the font.
  List->setColumnWidth(THistoryModel::Source,
                       List->fontMetrics().horizontalAdvance(QStringLiteral("AUTO-REPT")) + 16);
  List->setColumnWidth(THistoryModel::Trigger, 75);
  List->setColumnWidth(THistoryModel::Clock, 55);
  List->setColumnWidth(THistoryModel::Summary, 260);
  List->installEventFilter(this);
  grid->addWidget(List, 0, 0, 1, 9);

  auto* keep = new QLabel("Keep the last", this);
  Capacity = new QSpinBox(this);
  Capacity->setObjectName("Capacity");
  Capacity->setRange(1, 100000);
  Capacity->setValue(static_cast<int>(keeper.Model().Entries().Capacity()));
  Capacity->setSuffix(" captures");
  // Taken when typing ends: on the way from 1000 to 500 the "5" would drop all but five.
  Capacity->setKeyboardTracking(false);
  SaveAll = new QPushButton("Save all\u2026", this);
  SaveAll->setObjectName("SaveAll");
  Compare = new QPushButton("Compare", this);
  Compare->setObjectName("Compare");
  Compare->setToolTip(
      "Select two entries: the samples where they differ are marked, their reports diffed");
  Status = new QLabel(this);
  Status->setObjectName("Status");
  // A long message is cut (whole in its tooltip) rather than widening the window.
  Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grid->addWidget(keep, 1, 0);
  grid->addWidget(Capacity, 1, 1);
  grid->addWidget(SaveAll, 1, 2);
  grid->addWidget(Compare, 1, 3);
  grid->addWidget(Status, 1, 4, 1, 5);

  auto* until = new QLabel("AUTO-REPT until", this);
  UntilKind = new QComboBox(this);
  UntilKind->setObjectName("UntilKind");
  UntilKind->addItems(
      {"switched off", "a change", "a report line matching", "a glitch on", "no edge on"});
  Pattern = new QLineEdit(this);
  Pattern->setObjectName("Pattern");
  Pattern->setPlaceholderText("regular expression, e.g. NACK");
  ReportI2c = new QCheckBox("I2C", this);
  ReportI2c->setObjectName("ReportI2c");
  ReportI2c->setChecked(true);
  ReportLcd = new QCheckBox("LCD", this);
  ReportLcd->setObjectName("ReportLcd");
  ReportDecoders = new QCheckBox("Decoders", this);
  ReportDecoders->setObjectName("ReportDecoders");
  ReportDecoders->setToolTip("The lines of the decoders chosen under Protocol Decoder...");
  Channel = new QSpinBox(this);
  Channel->setObjectName("Channel");
  Channel->setRange(0, 7);
  Channel->setPrefix("CH");
  MinSamples = new QSpinBox(this);
  MinSamples->setObjectName("MinSamples");
  // Read with its prefix: the default 3 means a pulse of 1 or 2 samples, and the minimum 2 still
  // leaves room for a pulse of one sample.
  MinSamples->setRange(2, 2048);
  MinSamples->setValue(3);
  MinSamples->setPrefix("shorter than ");
  MinSamples->setSuffix(" samples");
  UntilProblem = new QLabel(this);
  UntilProblem->setObjectName("UntilProblem");
  UntilProblem->setStyleSheet("color: #b00000");
  grid->addWidget(until, 2, 0);
  grid->addWidget(UntilKind, 2, 1);
  grid->addWidget(Pattern, 2, 2, 1, 2);
  grid->addWidget(ReportI2c, 2, 4);
  grid->addWidget(ReportLcd, 2, 5);
  grid->addWidget(ReportDecoders, 2, 6);
  grid->addWidget(Channel, 2, 7);
  grid->addWidget(MinSamples, 2, 8);
  grid->addWidget(UntilProblem, 3, 0, 1, 9);
  resize(820, 420);

  connect(SaveAll, &QPushButton::clicked, this, &THistoryWindow::SaveAllClick);
  connect(Compare, &QPushButton::clicked, this, &THistoryWindow::CompareClick);
  connect(Capacity, &QSpinBox::valueChanged, this,
          [this](int n) { m_keeper.Model().SetCapacity(static_cast<std::size_t>(n)); });
  connect(UntilKind, &QComboBox::currentIndexChanged, this, &THistoryWindow::ApplyCondition);
  connect(Pattern, &QLineEdit::textChanged, this, &THistoryWindow::ApplyCondition);
  connect(ReportI2c, &QCheckBox::toggled, this, &THistoryWindow::ApplyCondition);
  connect(ReportLcd, &QCheckBox::toggled, this, &THistoryWindow::ApplyCondition);
  connect(ReportDecoders, &QCheckBox::toggled, this, &THistoryWindow::ApplyCondition);
  connect(Channel, &QSpinBox::valueChanged, this, &THistoryWindow::ApplyCondition);
  connect(MinSamples, &QSpinBox::valueChanged, this, &THistoryWindow::ApplyCondition);
  // The selection model comes into being with setModel, so this has to come after it; a later
  // setModel would bring a new selection model and leave this connection on the old one.
  connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &THistoryWindow::SelectionChanged);
  // The capture that met the condition is already in the main window, so the row is selected
  // without being shown again. The same holds for conditionFailed below.
  connect(&keeper, &THistoryKeeper::conditionMet, this, [this](int row) {
    const auto& e = m_keeper.Model().Entry(row);
    SetStatus(
        QString::fromStdString("AUTO-REPT stopped at " + std::to_string(e.number) + ": " + e.met));
    SelectRow(row);
    List->scrollTo(m_keeper.Model().index(row, 0));
  });
  connect(&keeper, &THistoryKeeper::conditionFailed, this, [this](int row, const QString& why) {
    SetStatus(why);
    SelectRow(row);
    List->scrollTo(m_keeper.Model().index(row, 0));
  });
  ApplyCondition();
}

// Reads all the controls and replaces the keeper's condition as a whole; nothing is patched in
// place. Controls that have no bearing on the chosen kind are disabled but keep their values, so
// switching back to a kind finds its settings again.
void THistoryWindow::ApplyCondition() {
  const int kind = UntilKind->currentIndex();
  const bool report = kind == ReportMatch || kind == Change;
  Pattern->setEnabled(kind == ReportMatch);
  ReportI2c->setEnabled(report);
  ReportLcd->setEnabled(report);
  ReportDecoders->setEnabled(report);
  Channel->setEnabled(kind == Glitch || kind == DeadLine);
  MinSamples->setEnabled(kind == Glitch);
  UntilProblem->clear();
  if (kind == None) {
    m_keeper.SetCondition(std::nullopt);
    return;
  }
  // Indexed by the position in UntilKind, so it must keep the order of EUntil. The first element
  // merely fills the place of None, which has returned above: kind 3 (Glitch) picks
  // EStopKind::Glitch.
  static constexpr hist::EStopKind kKinds[] = {hist::EStopKind::Change, hist::EStopKind::Change,
                                               hist::EStopKind::ReportMatch,
                                               hist::EStopKind::Glitch, hist::EStopKind::DeadLine};
  const hist::TStopCondition c{kKinds[kind], Pattern->text().toStdString(), Channel->value(),
                               MinSamples->value()};
  auto rule = hist::TStopRule::Make(c);
  if (!rule) {
    // No condition rather than an old one the controls no longer show.
    m_keeper.SetCondition(std::nullopt);
    // An empty pattern is what the user sees right after choosing "a report line matching", so it
    // is not called a problem; other errors of the rule are shown in red.
    if (!(kind == ReportMatch && Pattern->text().isEmpty()))
      UntilProblem->setText(QString::fromStdString(rule.Error()));
    return;
  }
  // Stays empty for a glitch or a dead line, whatever the disabled boxes still have ticked,
  // because the ticks count for the report kinds alone.
  std::vector<hist::EReportKind> kinds;
  if (report && ReportI2c->isChecked()) kinds.push_back(hist::EReportKind::I2c);
  if (report && ReportLcd->isChecked()) kinds.push_back(hist::EReportKind::Lcd);
  hist::TExtraReport decoders;
  // Unticked, the report stays as default constructed and no decoder is asked for.
  if (report && ReportDecoders->isChecked()) decoders = m_keeper.DecoderReport();
  m_keeper.SetCondition(
      hist::TCaptureWatch(std::move(rule).Value(), std::move(kinds), std::move(decoders)));
}

void THistoryWindow::SetStatus(const QString& text) {
  Status->setText(text);
  Status->setToolTip(text);
}

// Selects without showing: selectionChanged is delivered within the calls below, while m_selecting
// is set, and SelectionChanged then returns before it reaches Show. The flag must therefore be set
// before the selection is touched and cleared after it. A row outside the model, -1 included,
// clears the selection.
void THistoryWindow::SelectRow(int row) {
  m_selecting = true;
  if (row < 0 || row >= m_keeper.Model().rowCount())
    List->clearSelection();
  else
    List->selectRow(row);
  m_selecting = false;
}

// Gives -1 when several rows are selected as well as when none is, so a caller cannot take one of
// many for the current one.
int THistoryWindow::CurrentRow() const {
  const auto rows = List->selectionModel()->selectedRows();
  return rows.size() == 1 ? rows.front().row() : -1;
}

void THistoryWindow::SelectionChanged() {
  const auto rows = List->selectionModel()->selectedRows();
  // Done before the early return, so that the button also follows selections made by code or
  // caused by dropped entries.
  Compare->setEnabled(rows.size() == 2);
  // A selection that changed because the oldest entries went shows nothing:
  // the window keeps the capture that just came.
  if (m_selecting || m_keeper.Model().Dropping() || rows.size() != 1) return;
  m_keeper.Show(rows.front().row());
}

// Moves through the list and, since m_selecting is not set, shows the entry arrived at by way of
// SelectionChanged. The empty model has to leave first: clamp needs a lower bound no greater than
// the upper, and n - 1 would be -1.
void THistoryWindow::Step(int by) {
  const int n = m_keeper.Model().rowCount();
  if (n == 0) return;
  const QModelIndex current = List->currentIndex();
  // Without a current entry the start lies just outside the list, so that one step lands on its
  // edge: with 5 entries, Page Down goes from -1 to row 0 and Page Up from 5 to row 4. At either
  // end the clamp keeps the row where it is.
  const int from = current.isValid() ? current.row() : (by > 0 ? -1 : n);
  const int row = std::clamp(from + by, 0, n - 1);
  List->setCurrentIndex(m_keeper.Model().index(row, 0));
  List->selectRow(row);
  List->scrollTo(m_keeper.Model().index(row, 0));
}

// Takes Page Up and Page Down before the table sees them, as it would move by a screenful of rows.
// Returning true ends the event there; other keys go on to the table.
bool THistoryWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == List && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
      Step(key == Qt::Key_PageUp ? -1 : 1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void THistoryWindow::SaveAllClick() {
  if (m_keeper.Model().rowCount() == 0) {
    SetStatus("Nothing to save");
    return;
  }
  const QString path = m_f.FileDialogs().SaveFileName(this, QStringLiteral("RuVA-DataFiles|*.DAT"),
                                                      QStringLiteral("CAPTURE.DAT"));
  // An empty path means the dialog was cancelled; the status keeps its text.
  if (path.isEmpty()) return;
  int written = 0;
  const QString why = m_keeper.SaveAll(path, &written);
  // Set before the box opens, so that after a failure the count is already visible behind it, such
  // as "3 of 10 files written".
  SetStatus(QStringLiteral("%1 of %2 files written").arg(written).arg(m_keeper.Model().rowCount()));
  if (!why.isEmpty())
    m_f.Boxes().Show(this, why, QStringLiteral("I/O Error"), ruva::platform::TBoxIcon::Error);
}

void THistoryWindow::CompareClick() {
  auto rows = List->selectionModel()->selectedRows();
  if (rows.size() != 2) {
    SetStatus("Select two entries to compare");
    return;
  }
  // selectedRows promises no order. Sorted, the upper and so older entry becomes a and the newer
  // one b, which is the one the keeper shows: rows 7 and 3 are compared as (3, 7), whichever was
  // clicked first.
  std::sort(rows.begin(), rows.end());
  m_keeper.Compare(rows[0].row(), rows[1].row());
}

}  // namespace ruva::analyzer
