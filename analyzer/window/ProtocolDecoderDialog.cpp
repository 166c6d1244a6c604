/*
 * Lets the user pick protocol decoders, stack them, set their channels and options, and writes the
 * decoded report. The edited state lives in m_stacks and m_shown; the tree, the rows list and the
 * setting fields are rebuilt from it, and user edits are written back at once. Choice turns that
 * state into a decoder choice or names the first value it can't parse. Ok checks the choice, runs
 * the try function and accepts only when both succeed; ProtocolDecoderCommand supplies that
 * function, then stores the choice and prints the lines the try left behind.
 */
#include "analyzer/window/ProtocolDecoderDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analyzer/Unit21.h"
#include "analyzer/window/ChannelNaming.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/HistoryKeeper.h"
#include "analyzer/window/ReportPane.h"

namespace ruva::analyzer {

namespace {

// In the decoder list this role holds a decoder id; in the rows list it holds the decoder id and
// row id joined by a tab. The next two roles carry a tree item's indices into m_stacks, with level
// -1 for the line of the stack itself.
constexpr int kIdRole = Qt::UserRole;
constexpr int kStackRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;
constexpr const char* kFaultColour = "#b00000";
constexpr const char* kWarningColour = "#805000";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A decoder that takes "logic" reads the capture directly, so it may start a stack; AddStack
// refuses the others.
bool ReadsLogic(const srd::TDecoderInfo& d) {
  return std::find(d.inputs.begin(), d.inputs.end(), "logic") != d.inputs.end();
}

// Whether `up` takes what `below` gives (i2c on eeprom24xx).
bool StacksOn(const srd::TDecoderInfo& up, const srd::TDecoderInfo& below) {
  return std::any_of(below.outputs.begin(), below.outputs.end(), [&](const std::string& out) {
    return std::find(up.inputs.begin(), up.inputs.end(), out) != up.inputs.end();
  });
}

// The channel proposed for a decoder channel: the I2C analyzer's lines for
// scl and sda, CH0 for rx, else none.
int ProposedChannel(const std::string& id) {
  // A result of -1 is not final: NewEdit replaces it by the channel's position when the decoder
  // requires the channel, and leaves an optional one unassigned.
  if (id == "scl" || id == "rx") return 0;
  if (id == "sda" || id == "tx") return 1;
  return -1;
}

// removeRow also deletes the row's label and field, so pointers kept to those fields are dead
// afterwards; ShowSelected empties its two maps for that reason.
void ClearForm(QFormLayout* form) {
  while (form->rowCount() > 0) form->removeRow(0);
}

// Only words the message for a value that failed to parse, going by the type of the option's
// default.
std::string TypeWords(const srd::TOptionValue& def) {
  return std::holds_alternative<std::int64_t>(def) ? "a whole number" : "a number";
}

}  // namespace

// Builds the widgets, connects their signals, then copies the initial choice into m_stacks and
// m_shown and fills the views from there. The window size is worked out last, because it measures
// the filled decoder list.
TProtocolDecoderDialog::TProtocolDecoderDialog(const std::vector<srd::TDecoderInfo>& catalogue,
                                               const srd::TDecoderChoice& initial,
                                               std::optional<std::uint64_t> sampleRate,
                                               std::array<std::string, 8> channelNames,
                                               QWidget* parent)
    : QDialog(parent),
      m_catalogue(catalogue),
      m_sampleRate(sampleRate),
      m_channelNames(std::move(channelNames)) {
  setObjectName("ProtocolDecoderDialog");
  setWindowTitle("Protocol Decoder");

  // The catalogue: every decoder; those that read another's output say on what.
  Filter = new QLineEdit(this);
  Filter->setObjectName("DecoderFilter");
  Filter->setPlaceholderText("Search");
  Filter->setClearButtonEnabled(true);
  Decoders = new QListWidget(this);
  Decoders->setObjectName("DecoderList");
  for (const srd::TDecoderInfo& d : m_catalogue) {
    QString text = Q(d.id + " - " + d.name);
    // A decoder that reads another's output shows its first input, so one that takes i2c ends in
    // "(on i2c)".
    if (!ReadsLogic(d) && !d.inputs.empty()) text += Q(" (on " + d.inputs.front() + ")");
    auto* item = new QListWidgetItem(text, Decoders);
    item->setData(kIdRole, Q(d.id));
    item->setToolTip(Q(d.longname + ": " + d.desc));
  }
  AddStackButton = new QPushButton("Add as a new stack", this);
  AddStackButton->setObjectName("AddStack");
  StackOnButton = new QPushButton("Stack on the selected", this);
  StackOnButton->setObjectName("StackOn");
  auto* chooseColumn = new QVBoxLayout;
  chooseColumn->addWidget(new QLabel("Decoders of the library:", this));
  chooseColumn->addWidget(Filter);
  chooseColumn->addWidget(Decoders, 3);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(AddStackButton);
  addRow->addWidget(StackOnButton);
  chooseColumn->addLayout(addRow);

  // The chosen stacks, each decoder below the one it reads from.
  Chosen = new QTreeWidget(this);
  Chosen->setObjectName("ChosenDecoders");
  Chosen->setHeaderHidden(true);
  Chosen->setColumnCount(1);
  Chosen->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Chosen->header()->setStretchLastSection(false);
  RemoveButton = new QPushButton("Remove", this);
  RemoveButton->setObjectName("RemoveDecoder");
  chooseColumn->addWidget(new QLabel("Chosen (unticked: switched off):", this));
  chooseColumn->addWidget(Chosen, 2);
  chooseColumn->addWidget(RemoveButton, 0, Qt::AlignLeft);

  // The decoder selected: what it is, its channels, its options.
  auto* settings = new QWidget(this);
  auto* settingsLayout = new QVBoxLayout(settings);
  Description = new QLabel(settings);
  Description->setObjectName("DecoderDescription");
  Description->setWordWrap(true);
  settingsLayout->addWidget(Description);
  m_channelsBox = new QGroupBox("Channels", settings);
  m_channels = new QFormLayout(m_channelsBox);
  // A long label puts its field on the next line rather than being cut.
  m_channels->setRowWrapPolicy(QFormLayout::WrapLongRows);
  settingsLayout->addWidget(m_channelsBox);
  m_optionsBox = new QGroupBox("Options", settings);
  m_options = new QFormLayout(m_optionsBox);
  m_options->setRowWrapPolicy(QFormLayout::WrapLongRows);
  settingsLayout->addWidget(m_optionsBox);
  settingsLayout->addStretch(1);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("DecoderSettings");
  scroll->setWidget(settings);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  Rows = new QListWidget(this);
  Rows->setObjectName("ReportRows");
  auto* settingsColumn = new QVBoxLayout;
  settingsColumn->addWidget(scroll, 3);
  settingsColumn->addWidget(new QLabel("Rows in the report (none ticked: all):", this));
  settingsColumn->addWidget(Rows, 1);

  auto* columns = new QHBoxLayout;
  columns->addLayout(chooseColumn, 2);
  columns->addLayout(settingsColumn, 3);
  Message = new QLabel(this);
  Message->setObjectName("DecoderMessage");
  Message->setWordWrap(true);
  Message->setTextFormat(Qt::RichText);
  Message->setVisible(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(Message);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &TProtocolDecoderDialog::Ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Filter, &QLineEdit::textChanged, this, &TProtocolDecoderDialog::ApplyFilter);
  // Key presses reach the line edit first; the filter lets eventFilter take Enter before the
  // dialog turns it into a press of its default button.
  Filter->installEventFilter(this);
  connect(Decoders, &QListWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Stacking is tried first, and a new stack is started only when the highlighted decoder can't
  // read the top of the selected stack. Both methods check their own conditions, so a double-click
  // on an unsuitable decoder changes nothing.
  connect(Decoders, &QListWidget::itemDoubleClicked, this, [this] {
    if (!StackOn()) AddStack();
  });
  connect(AddStackButton, &QPushButton::clicked, this, [this] { AddStack(); });
  connect(StackOnButton, &QPushButton::clicked, this, [this] { StackOn(); });
  connect(RemoveButton, &QPushButton::clicked, this, &TProtocolDecoderDialog::Remove);
  // Clearing and refilling the tree moves its current item too. m_filling keeps those signals from
  // reading indices while the items are only partly rebuilt.
  connect(Chosen, &QTreeWidget::currentItemChanged, this, [this] {
    if (m_filling) return;
    ShowSelected();
    UpdateButtons();
  });
  // Fires for a tick set by code as well as by the user, hence the guard; SetOn raises the same
  // flag when it corrects a tick itself.
  connect(Chosen, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (m_filling) return;
    SetOn(item->data(0, kStackRole).toInt(), item->data(0, kLevelRole).toInt(),
          item->checkState(0) == Qt::Checked);
  });
  connect(Rows, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (m_filling) return;
    // FillRows wrote the two ids with one tab between them, so parts[0] is the decoder and
    // parts[1] the row.
    const QStringList parts = item->data(kIdRole).toString().split('\t');
    const std::pair<std::string, std::string> row{parts[0].toStdString(), parts[1].toStdString()};
    if (item->checkState() == Qt::Checked)
      m_shown.insert(row);
    else
      m_shown.erase(row);
  });

  // The choice as it was, every option of a known decoder there (its default
  // where the choice has none).
  for (const srd::TChosenStack& st : initial.stacks) {
    TEditStack& edit = m_stacks.emplace_back();
    edit.on = st.on;
    for (const srd::TChosenDecoder& chosen : st.decoders) {
      const srd::TDecoderInfo* d = Find(chosen.setup.id);
      // A decoder missing from the catalogue is kept with its id alone, so it stays in the tree
      // and in the resulting choice. Only the first decoder of a stack gets channels.
      TEdit e = d ? NewEdit(*d, edit.decoders.empty()) : TEdit{chosen.setup.id, true, {}, {}};
      e.on = chosen.on;
      // The proposals of NewEdit are wiped before the given channels are applied. Choice leaves
      // unassigned channels out, so one that is absent here was set to "-" and must come back as
      // "-", not as a fresh proposal.
      if (edit.decoders.empty() && d)
        for (auto& [id, ch] : e.channels) {
          ch = -1;
          for (const auto& [cid, given] : chosen.setup.channels)
            if (cid == id) ch = given;
        }
      // Options the choice doesn't mention keep the default text that NewEdit gave them; those of
      // the choice that the decoder doesn't know find no match and are dropped.
      for (auto& [id, text] : e.options)
        for (const auto& [oid, v] : chosen.setup.options)
          if (oid == id) text = Q(srd::OptionText(v));
      edit.decoders.push_back(std::move(e));
    }
  }
  // Must come before FillTree, which ends in FillRows, where the ticks are read from m_shown.
  for (const srd::TShownRow& r : initial.shown) m_shown.insert({r.decoder, r.row});
  FillTree();
  // Select needs the tree items, so it follows FillTree. With an empty choice nothing is selected,
  // and the ShowSelected below puts up the text that says so.
  if (!m_stacks.empty() && !m_stacks[0].decoders.empty()) Select(0, 0);
  ShowSelected();
  UpdateButtons();
  ShowWarnings();

  // One size, the same every time: the longest name of the catalogue and of
  // any decoder's channels and options shown whole, within the screen.
  const QFontMetrics fm(font());
  int listWidth = 0;
  for (int i = 0; i < Decoders->count(); ++i)
    listWidth = std::max(listWidth, fm.horizontalAdvance(Decoders->item(i)->text()));
  // Beyond the longest text the list needs its frame, a vertical scroll bar and a few characters
  // for padding.
  listWidth += 2 * Decoders->frameWidth() + Decoders->verticalScrollBar()->sizeHint().width() +
               fm.averageCharWidth() * 3;
  Decoders->setMinimumWidth(listWidth);
  int labelWidth = 0;
  // Measures the labels of the whole catalogue, not just of the chosen decoders, so the width
  // needn't change when another one is selected. Each channel is measured with the " *" that marks
  // a required one.
  for (const srd::TDecoderInfo& d : m_catalogue) {
    for (const srd::TOptionInfo& o : d.options)
      labelWidth = std::max(labelWidth, fm.horizontalAdvance(Q(o.desc)));
    for (const auto* list : {&d.channels, &d.optionalChannels})
      for (const srd::TChannelInfo& c : *list)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(Q(c.name + " *")));
  }
  // The label whole, its field beside it where there is room, else below.
  const int margins = fm.averageCharWidth() * 8 + scroll->verticalScrollBar()->sizeHint().width();
  const int fieldWidth = fm.averageCharWidth() * 24;
  scroll->setMinimumWidth(labelWidth + margins);
  const int width = listWidth + labelWidth + fieldWidth + margins + fm.averageCharWidth() * 6;
  QSize size(std::max(width, sizeHint().width()), fm.height() * 48);
  // On an available area of 1920 x 1000 the limit is 1824 x 950. The minimum size hint is applied
  // after the limit, so on a very small screen it wins.
  if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.95).expandedTo(minimumSizeHint());
  resize(size);
}

bool TProtocolDecoderDialog::eventFilter(QObject* watched, QEvent* e) {
  // Enter in the search highlights the first decoder found, for Add; it is
  // not OK, which would act on a choice the user has not made yet.
  if (watched == Filter && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Rows hidden by the search are skipped. With no match the focus stays in the search field,
      // and the key is still swallowed below.
      for (int i = 0; i < Decoders->count(); ++i)
        if (!Decoders->item(i)->isHidden()) {
          Decoders->setCurrentRow(i);
          Decoders->setFocus();
          break;
        }
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Returns a pointer into m_catalogue, or nullptr for an id it doesn't hold, which callers must
// expect because a stored choice can name such a decoder.
const srd::TDecoderInfo* TProtocolDecoderDialog::Find(const std::string& id) const {
  for (const srd::TDecoderInfo& d : m_catalogue)
    if (d.id == id) return &d;
  return nullptr;
}

// The pointer leads into nested vectors, so adding or removing a stack or decoder can invalidate
// it. Signal handlers therefore keep the two indices and call this again for each edit. A level of
// -1, the stack's own line, gives nullptr.
TProtocolDecoderDialog::TEdit* TProtocolDecoderDialog::EditAt(int stack, int level) {
  if (stack < 0 || stack >= static_cast<int>(m_stacks.size())) return nullptr;
  auto& decoders = m_stacks[static_cast<std::size_t>(stack)].decoders;
  if (level < 0 || level >= static_cast<int>(decoders.size())) return nullptr;
  return &decoders[static_cast<std::size_t>(level)];
}

// Names a decoder in a message, counting stacks from 1: with two stacks, index 1 gives "i2c in
// stack 2", while a single stack gives plain "i2c". Both indices must be valid; they aren't
// checked here.
std::string TProtocolDecoderDialog::Place(int stack, int level) const {
  const std::string& id =
      m_stacks[static_cast<std::size_t>(stack)].decoders[static_cast<std::size_t>(level)].id;
  return m_stacks.size() > 1 ? id + " in stack " + std::to_string(stack + 1) : id;
}

// A row hidden by the search counts as no highlight, so an Add can't act on a decoder the user
// doesn't see.
const srd::TDecoderInfo* TProtocolDecoderDialog::Highlighted() const {
  const QListWidgetItem* item = Decoders->currentItem();
  if (!item || item->isHidden()) return nullptr;
  return Find(item->data(kIdRole).toString().toStdString());
}

// Makes a decoder's settings with default options. Channels are proposed only when it is first in
// its stack, since one further up reads the output of the decoder below it.
TProtocolDecoderDialog::TEdit TProtocolDecoderDialog::NewEdit(const srd::TDecoderInfo& d,
                                                              bool first) const {
  TEdit e{d.id, true, {}, {}};
  if (first) {
    // Required channels go first, so an index below d.channels.size() in the loop further down
    // means a required one.
    std::vector<srd::TChannelInfo> all = d.channels;
    all.insert(all.end(), d.optionalChannels.begin(), d.optionalChannels.end());
    // A capture channel named as the decoder's channel (an imported "TX",
    // "SCL") reads it, as PulseView maps by name; else the usual lines.
    auto byName = [this](const srd::TChannelInfo& c) {
      for (int ch = 0; ch < 8; ++ch) {
        const QString name = Q(m_channelNames[static_cast<std::size_t>(ch)]);
        if (!name.isEmpty() && (name.compare(Q(c.id), Qt::CaseInsensitive) == 0 ||
                                name.compare(Q(c.name), Qt::CaseInsensitive) == 0))
          return ch;
      }
      return -1;
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
      int proposed = byName(all[i]);
      if (proposed < 0) proposed = ProposedChannel(all[i].id);
      // Position is the last resort for a required channel: the third one gets CH2, and a ninth
      // would wrap round to CH0. An optional channel without a match stays at -1.
      if (proposed < 0 && i < d.channels.size()) proposed = static_cast<int>(i) % 8;
      e.channels.emplace_back(all[i].id, proposed);
    }
  }
  for (const srd::TOptionInfo& o : d.options)
    e.options.emplace_back(o.id, Q(srd::OptionText(o.def)));
  return e;
}

// Gives "CH0" or, for a named channel, "CH0 SCL". The number must lie in 0..7, as it indexes the
// names directly.
QString TProtocolDecoderDialog::ChannelText(int ch) const {
  const std::string& name = m_channelNames[static_cast<std::size_t>(ch)];
  return name.empty() ? QStringLiteral("CH%1").arg(ch)
                      : QStringLiteral("CH%1 %2").arg(ch).arg(Q(name));
}

void TProtocolDecoderDialog::ApplyFilter(const QString& text) {
  for (int i = 0; i < Decoders->count(); ++i) {
    QListWidgetItem* item = Decoders->item(i);
    // The tooltip holds the long name and description, so the search finds words that the row
    // itself doesn't show. An empty search matches everything and brings all rows back.
    item->setHidden(!item->text().contains(text, Qt::CaseInsensitive) &&
                    !item->toolTip().contains(text, Qt::CaseInsensitive));
  }
  // What the search hides is not what an Add or OK acts on.
  if (Decoders->currentItem() && Decoders->currentItem()->isHidden()) {
    Decoders->setCurrentItem(nullptr);
    Decoders->clearSelection();
  }
  UpdateButtons();
}

// Rebuilds the whole tree from m_stacks. The items store plain positions, so this has to follow
// each adding or removing of a stack or decoder. The selection is lost here, and callers that want
// one call Select afterwards.
void TProtocolDecoderDialog::FillTree() {
  m_filling = true;
  Chosen->clear();
  for (int s = 0; s < static_cast<int>(m_stacks.size()); ++s) {
    const TEditStack& st = m_stacks[static_cast<std::size_t>(s)];
    QString chain;
    // The stack's line lists its decoders from the bottom up, for example "i2c > eeprom24xx".
    for (const TEdit& e : st.decoders) chain += (chain.isEmpty() ? "" : " > ") + Q(e.id);
    auto* top = new QTreeWidgetItem(Chosen, {QStringLiteral("Stack %1: %2").arg(s + 1).arg(chain)});
    top->setData(0, kStackRole, s);
    top->setData(0, kLevelRole, -1);
    top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
    top->setCheckState(0, st.on ? Qt::Checked : Qt::Unchecked);
    for (int l = 0; l < static_cast<int>(st.decoders.size()); ++l) {
      const TEdit& e = st.decoders[static_cast<std::size_t>(l)];
      const srd::TDecoderInfo* d = Find(e.id);
      auto* item = new QTreeWidgetItem(top, {Q(e.id + (d ? " - " + d->name : std::string()))});
      item->setData(0, kStackRole, s);
      item->setData(0, kLevelRole, l);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, e.on ? Qt::Checked : Qt::Unchecked);
    }
  }
  Chosen->expandAll();
  m_filling = false;
  // The rows on offer depend on the decoders chosen, so they are rebuilt together with the tree.
  FillRows();
}

void TProtocolDecoderDialog::Select(int stack, int level) {
  if (stack < 0 || stack >= Chosen->topLevelItemCount()) return;
  QTreeWidgetItem* top = Chosen->topLevelItem(stack);
  // A level outside the stack, such as -1, selects the stack's own line.
  QTreeWidgetItem* item = level >= 0 && level < top->childCount() ? top->child(level) : top;
  // No signal comes when the item is already current, yet the fields may need redrawing, for
  // instance to show a new mark. The two calls below are therefore made in either case.
  Chosen->setCurrentItem(item);
  ShowSelected();
  UpdateButtons();
}

int TProtocolDecoderDialog::SelectedStack() const {
  const QTreeWidgetItem* item = Chosen->currentItem();
  return item ? item->data(0, kStackRole).toInt() : -1;
}

// Gives -1 both for a stack's own line and for no selection at all; SelectedStack tells the two
// apart.
int TProtocolDecoderDialog::SelectedLevel() const {
  const QTreeWidgetItem* item = Chosen->currentItem();
  return item ? item->data(0, kLevelRole).toInt() : -1;
}

// Switches a stack (level below 0) or one of its decoders on or off in m_stacks, then brings the
// tree's tick into line. What is switched off keeps its settings and still appears in Choice with
// its flag off.
void TProtocolDecoderDialog::SetOn(int stack, int level, bool on) {
  if (stack < 0 || stack >= static_cast<int>(m_stacks.size())) return;
  TEditStack& st = m_stacks[static_cast<std::size_t>(stack)];
  if (level < 0)
    st.on = on;
  else if (level < static_cast<int>(st.decoders.size()))
    st.decoders[static_cast<std::size_t>(level)].on = on;
  QTreeWidgetItem* top = Chosen->topLevelItem(stack);
  QTreeWidgetItem* item = level >= 0 ? top->child(level) : top;
  // After a click by the user the tick already agrees and nothing is set. For a call from code it
  // is changed under m_filling, so that itemChanged doesn't lead back here. A level beyond the
  // stack gives a null item.
  if (item && (item->checkState(0) == Qt::Checked) != on) {
    m_filling = true;
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
  }
  ShowWarnings();
}

// Returns false and changes nothing unless a visible decoder that reads logic is highlighted. The
// new stack goes to the end and its decoder is selected.
bool TProtocolDecoderDialog::AddStack() {
  const srd::TDecoderInfo* d = Highlighted();
  if (!d || !ReadsLogic(*d)) return false;
  m_stacks.push_back({{NewEdit(*d, true)}, true});
  FillTree();
  Select(static_cast<int>(m_stacks.size()) - 1, 0);
  ShowWarnings();
  return true;
}

// Puts the highlighted decoder at the end of the selected stack, whichever of its decoders is
// selected; what counts is whether it reads an output of the last one. Returns false without a
// change if it doesn't, or if the last one isn't in the catalogue.
bool TProtocolDecoderDialog::StackOn() {
  const srd::TDecoderInfo* d = Highlighted();
  const int s = SelectedStack();
  if (!d || s < 0 || m_stacks[static_cast<std::size_t>(s)].decoders.empty()) return false;
  TEditStack& st = m_stacks[static_cast<std::size_t>(s)];
  const srd::TDecoderInfo* top = Find(st.decoders.back().id);
  if (!top || !StacksOn(*d, *top)) return false;
  st.decoders.push_back(NewEdit(*d, false));
  FillTree();
  Select(s, static_cast<int>(st.decoders.size()) - 1);
  ShowWarnings();
  return true;
}

// With "i2c > eeprom24xx", removing the upper decoder leaves i2c selected, while removing i2c
// empties the stack and so takes it away. On a stack's own line the whole stack goes.
void TProtocolDecoderDialog::Remove() {
  const int s = SelectedStack(), l = SelectedLevel();
  if (s < 0) return;
  auto& decoders = m_stacks[static_cast<std::size_t>(s)].decoders;
  // A decoder goes with the ones stacked on it: they would read nothing.
  if (l >= 0) decoders.erase(decoders.begin() + l, decoders.end());
  // Has to be worked out before the erase below, because decoders refers to a vector inside the
  // stack that is erased.
  const bool stackGone = l < 0 || decoders.empty();
  if (stackGone) m_stacks.erase(m_stacks.begin() + s);
  // The marked problem is held by position, which no longer means the same field once its stack
  // has changed.
  if (m_marked && m_marked->stack == s) m_marked.reset();
  FillTree();
  // What is left of the stack shows the decoder just below the cut. If the stack is gone, the one
  // that moved into its place is selected, or the new last one: removing index 2 of three selects
  // index 1.
  if (!stackGone)
    Select(s, l - 1);
  else if (!m_stacks.empty())
    Select(std::min(s, static_cast<int>(m_stacks.size()) - 1), 0);
  else
    ShowSelected();
  UpdateButtons();
  ShowWarnings();
}

// Applies the same conditions as AddStack and StackOn, which test them again because a
// double-click reaches them without the buttons. It depends on the highlight, the selection and
// the stacks, so it runs after a change to one of these.
void TProtocolDecoderDialog::UpdateButtons() {
  const srd::TDecoderInfo* d = Highlighted();
  AddStackButton->setEnabled(d && ReadsLogic(*d));
  bool stackable = false;
  if (const int s = SelectedStack();
      d && s >= 0 && !m_stacks[static_cast<std::size_t>(s)].decoders.empty())
    if (const srd::TDecoderInfo* top =
            Find(m_stacks[static_cast<std::size_t>(s)].decoders.back().id))
      stackable = StacksOn(*d, *top);
  StackOnButton->setEnabled(stackable);
  RemoveButton->setEnabled(SelectedStack() >= 0);
}

// Throws away the setting fields and builds those of the selected decoder. No input is lost by
// this, since each edit has already gone into m_stacks. Without a selected decoder both boxes stay
// hidden and only the description says what to do.
void TProtocolDecoderDialog::ShowSelected() {
  ClearForm(m_channels);
  ClearForm(m_options);
  ChannelBoxes.clear();
  OptionFields.clear();
  const int s = SelectedStack(), l = SelectedLevel();
  m_channelsBox->setVisible(false);
  m_optionsBox->setVisible(false);
  if (s < 0) {
    Description->setText(m_stacks.empty()
                             ? "No decoder chosen. Pick one of the library and add it as a "
                               "new stack; OK with none decodes nothing."
                             : "Select a decoder to set it up.");
    return;
  }
  if (l < 0) {
    Description->setText(Chosen->currentItem()->text(0) +
                         ". Select one of its decoders to set it up.");
    return;
  }
  // The dereference relies on the tree matching m_stacks, which holds as long as FillTree follows
  // each structural change.
  const TEdit& e = *EditAt(s, l);
  const srd::TDecoderInfo* d = Find(e.id);
  if (!d) {
    Description->setText(Q(e.id + ": not in the decoder library."));
    return;
  }
  Description->setText(Q(d->longname + ": " + d->desc));
  // A field is recognised by stack, level and a name such as "option address", the form in which
  // problems report it. Fields are rebuilt often, so the mark is put back from m_marked each time.
  auto mark = [this, s, l](QWidget* field, const std::string& name) {
    const bool marked =
        m_marked && m_marked->stack == s && m_marked->level == l && m_marked->field == name;
    field->setProperty("problem", marked);
    field->setStyleSheet(marked ? QStringLiteral("background-color: #ffd0d0;") : QString());
  };
  // The first edit of the marked field drops the problem. Callers run ShowWarnings next, which
  // takes its message away too.
  auto unmark = [this, s, l](QWidget* field, const std::string& name) {
    if (!m_marked || m_marked->stack != s || m_marked->level != l || m_marked->field != name)
      return;
    m_marked.reset();
    field->setProperty("problem", false);
    field->setStyleSheet(QString());
  };
  // Only the bottom decoder reads lines of the capture, so the others show no channels.
  if (l == 0) {
    m_channelsBox->setVisible(!e.channels.empty());
    for (const auto& [id, ch] : e.channels) {
      const srd::TChannelInfo* info = nullptr;
      bool required = false;
      for (const srd::TChannelInfo& c : d->channels)
        if (c.id == id) info = &c, required = true;
      for (const srd::TChannelInfo& c : d->optionalChannels)
        if (c.id == id) info = &c;
      auto* box = new QComboBox(this);
      box->setObjectName(Q("channel_" + id));
      box->addItem("-", -1);
      for (int n = 0; n < 8; ++n) box->addItem(ChannelText(n), n);
      // Entry 0 is "-", so the index is the channel plus one: -1 gives 0, CH0 gives 1 and CH7
      // gives 8. It is set before the signal is connected, so building the form doesn't count as
      // an edit.
      box->setCurrentIndex(std::clamp(ch, -1, 7) + 1);
      if (info) box->setToolTip(Q(info->desc));
      const std::string field = "channel " + id;
      mark(box, field);
      // Captures indices and a copy of the id instead of a reference to e, whose storage may move
      // when stacks are added or removed.
      connect(box, &QComboBox::currentIndexChanged, this,
              [this, box, field, unmark, s, l, id = id] {
                if (TEdit* edit = EditAt(s, l))
                  for (auto& [cid, mapped] : edit->channels)
                    if (cid == id) mapped = box->currentData().toInt();
                unmark(box, field);
                ShowWarnings();
              });
      m_channels->addRow(Q((info ? info->name : id) + (required ? " *" : "")), box);
      ChannelBoxes[id] = box;
    }
  }
  m_optionsBox->setVisible(!e.options.empty());
  for (const auto& [id, text] : e.options) {
    const srd::TOptionInfo* o = d->Option(id);
    if (!o) continue;
    const std::string field = "option " + id;
    // The edit goes into the decoder's options at once: another decoder
    // shown, a fault, a removal elsewhere keep it.
    auto changed = [this, s, l, id = id, field, unmark](QWidget* widget, const QString& t) {
      if (TEdit* edit = EditAt(s, l))
        for (auto& [oid, kept] : edit->options)
          if (oid == id) kept = t;
      unmark(widget, field);
      ShowWarnings();
    };
    QWidget* widget = nullptr;
    // An option with a fixed set of values gets a list; any other is typed freely and checked only
    // when Choice parses it.
    if (!o->values.empty()) {
      auto* box = new QComboBox(this);
      for (const srd::TOptionValue& v : o->values) box->addItem(Q(srd::OptionText(v)));
      box->setCurrentText(text);
      connect(box, &QComboBox::currentTextChanged, this,
              [changed, box](const QString& t) { changed(box, t); });
      widget = box;
    } else {
      auto* edit = new QLineEdit(text, this);
      connect(edit, &QLineEdit::textChanged, this,
              [changed, edit](const QString& t) { changed(edit, t); });
      widget = edit;
    }
    widget->setObjectName(Q("option_" + id));
    widget->setToolTip(Q(o->desc + " (" + o->id + ")"));
    mark(widget, field);
    m_options->addRow(Q(o->desc), widget);
    // ShowProblem finds the field to focus through this map, under the bare option id.
    OptionFields[id] = widget;
  }
}

void TProtocolDecoderDialog::FillRows() {
  m_filling = true;
  Rows->clear();
  // Ids are collected once each in order of first use, so a decoder used in two stacks offers its
  // rows a single time.
  std::vector<std::string> ids;
  for (const TEditStack& st : m_stacks)
    for (const TEdit& e : st.decoders)
      if (std::find(ids.begin(), ids.end(), e.id) == ids.end()) ids.push_back(e.id);
  for (const std::string& id : ids)
    if (const srd::TDecoderInfo* d = Find(id))
      for (const srd::TAnnotationRowInfo& r : d->rows) {
        auto* item = new QListWidgetItem(Q(id + ": " + r.desc), Rows);
        item->setData(kIdRole, Q(id + "\t" + r.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // m_shown also keeps the ticks of decoders that have been removed, so a decoder added
        // again finds its rows ticked as before.
        item->setCheckState(m_shown.count({id, r.id}) ? Qt::Checked : Qt::Unchecked);
      }
  m_filling = false;
}

// Builds the choice from the edited state and stops at the first option text that doesn't parse,
// returning its place and field name for ShowProblem. It changes nothing, so ShowWarnings can call
// it after each edit.
std::variant<srd::TDecoderChoice, srd::TChoiceProblem> TProtocolDecoderDialog::Choice() const {
  srd::TDecoderChoice c;
  for (int s = 0; s < static_cast<int>(m_stacks.size()); ++s) {
    const TEditStack& st = m_stacks[static_cast<std::size_t>(s)];
    srd::TChosenStack& chosen = c.stacks.emplace_back();
    chosen.on = st.on;
    for (int l = 0; l < static_cast<int>(st.decoders.size()); ++l) {
      const TEdit& e = st.decoders[static_cast<std::size_t>(l)];
      srd::TChosenDecoder& cd = chosen.decoders.emplace_back();
      cd.on = e.on;
      cd.setup.id = e.id;
      // An unassigned channel is left out instead of being passed on as -1.
      for (const auto& [id, ch] : e.channels)
        if (ch >= 0) cd.setup.channels.emplace_back(id, ch);
      const srd::TDecoderInfo* d = Find(e.id);
      // Without catalogue data the options can't be read, so an unknown decoder goes into the
      // choice by id only and is left to CheckChoice.
      if (!d) continue;
      for (const auto& [id, text] : e.options) {
        const srd::TOptionInfo* o = d->Option(id);
        if (!o) continue;
        // Spaces around the value are ignored for parsing, so " 5 " reads as "5", but the message
        // quotes the text as it was typed.
        auto v = srd::ParseOptionValue(*d, *o, text.trimmed().toStdString());
        if (!v.Ok())
          return srd::TChoiceProblem{s, l, "option " + id,
                                     o->desc + " of " + Place(s, l) + " takes " +
                                         TypeWords(o->def) + ", not \"" + text.toStdString() +
                                         "\".",
                                     false};
        cd.setup.options.emplace_back(id, std::move(v).Value());
      }
    }
  }
  // Reads the visible rows and not m_shown, which may still hold ticks of decoders that are no
  // longer chosen.
  for (int i = 0; i < Rows->count(); ++i)
    if (Rows->item(i)->checkState() == Qt::Checked) {
      const QStringList parts = Rows->item(i)->data(kIdRole).toString().split('\t');
      c.shown.push_back({parts[0].toStdString(), parts[1].toStdString()});
    }
  return c;
}

// Shows the fault of the last OK in red, then the warnings for the choice as it stands. While an
// option is half typed and doesn't parse, there is no choice to check, so the warnings are left
// out and no new fault is raised before OK.
void TProtocolDecoderDialog::ShowWarnings() {
  QString text;
  if (m_marked || !m_fault.isEmpty()) {
    const QString fault = m_marked ? Q(m_marked->message) : m_fault;
    // The label reads rich text, and a message can quote what the user typed, so a "<" in it has
    // to be escaped or it would be taken for markup.
    text =
        QStringLiteral("<span style='color:%1'>%2</span>").arg(kFaultColour, fault.toHtmlEscaped());
  }
  const auto choice = Choice();
  if (const auto* c = std::get_if<srd::TDecoderChoice>(&choice))
    for (const srd::TChoiceProblem& p : srd::CheckChoice(*c, m_catalogue, m_sampleRate))
      if (p.warning)
        text +=
            (text.isEmpty() ? "" : "<br>") + QStringLiteral("<span style='color:%1'>%2</span>")
                                                 .arg(kWarningColour, Q(p.message).toHtmlEscaped());
  Message->setText(text);
  Message->setVisible(!text.isEmpty());
}

void TProtocolDecoderDialog::ShowProblem(const srd::TChoiceProblem& p) {
  m_fault.clear();
  // Must be set before Select, because ShowSelected colours the faulty field from m_marked while
  // it builds the form.
  m_marked = p;
  Select(p.stack, p.level);
  ShowWarnings();
  // The field name is a kind and an id: cutting 8 characters off "channel scl" leaves "scl", and 7
  // off "option address" leaves "address". If the id has no field in the form, the focus stays
  // where it is.
  const std::string& field = p.field;
  QWidget* widget = nullptr;
  if (field.rfind("channel ", 0) == 0 && ChannelBoxes.count(field.substr(8)))
    widget = ChannelBoxes.at(field.substr(8));
  if (field.rfind("option ", 0) == 0 && OptionFields.count(field.substr(7)))
    widget = OptionFields.at(field.substr(7));
  if (widget) widget->setFocus();
}

// Goes from cheap to costly: parse the options, check the choice against the catalogue, then let
// the try decode it. The first failure keeps the dialog open with its message, while warnings
// don't hold it back.
void TProtocolDecoderDialog::Ok() {
  // OK acts on what is shown: with nothing chosen yet, the decoder highlighted.
  if (m_stacks.empty() && Highlighted() && ReadsLogic(*Highlighted())) AddStack();
  // Faults of the previous OK are dropped first, so only what this attempt finds is shown.
  m_marked.reset();
  m_fault.clear();
  auto choice = Choice();
  if (const auto* p = std::get_if<srd::TChoiceProblem>(&choice)) return ShowProblem(*p);
  const srd::TDecoderChoice& c = std::get<srd::TDecoderChoice>(choice);
  for (const srd::TChoiceProblem& p : srd::CheckChoice(c, m_catalogue, m_sampleRate))
    if (!p.warning) return ShowProblem(p);
  if (m_try) {
    // The try may serve events while it decodes: no second OK meanwhile.
    OkButton->setEnabled(false);
    // An empty string means success; any other text is the reason, shown as a fault that belongs
    // to no single field.
    const std::string why = m_try(c);
    OkButton->setEnabled(true);
    if (!why.empty()) {
      m_fault = Q(why);
      ShowSelected();  // the marks gone
      ShowWarnings();
      return;
    }
  }
  ShowWarnings();
  accept();
}

// Runs the dialog and, once it is accepted, stores the choice and writes the report into the pane.
// A catalogue that can't be read ends the command, while a problem with loading the stored choice
// is only reported and the dialog still opens.
void ProtocolDecoderCommand(TForm1& f) {
  TDecoderChoiceStore& store = f.DecoderChoices();
  auto fault = [&f](const std::string& message) {
    f.Boxes().Show(&f, Q(message), "Protocol Decoder", ruva::platform::TBoxIcon::Error);
  };
  if (!store.LoadProblem().empty()) fault(store.LoadProblem());
  auto catalogue = srd::Catalogue();
  if (!catalogue) return fault(catalogue.Error());
  TProtocolDecoderDialog dialog(catalogue.Value(), store.Choice(),
                                srd::SampleRateOf(CaptureOf(f.State)), f.ChannelNaming().Given(),
                                &f);
  // Declared outside the try so that the lines of the successful decode outlive it; the report is
  // printed from them without decoding a second time.
  std::vector<std::string> lines;
  dialog.SetTry([&](const srd::TDecoderChoice& c) -> std::string {
    // A second OK must not add to or reuse the lines of an earlier attempt.
    lines.clear();
    if (c.Active().empty()) return {};  // nothing to decode: no report
    // Off the window's thread, within the decode limit.
    auto report = DecodeForWindow(f, c, f.State, true);
    if (!report) return srd::PlainDecodeError(report.Error());
    lines = std::move(report).Value();
    return {};
  });
  // Cancel leaves the stored choice and the report pane untouched, even after a try that decoded.
  if (dialog.exec() != QDialog::Accepted) return;
  auto choice = dialog.Choice();
  // std::get throws if Choice returned a problem; the dialog calls accept only after Choice has
  // given a valid choice.
  const srd::TDecoderChoice& c = std::get<srd::TDecoderChoice>(choice);
  // An open decoder view follows the shared choice at once.
  if (const std::string why = store.Set(c); !why.empty()) fault(why);
  // Nothing was active, so the choice has been stored but the pane is left as it is.
  if (lines.empty()) return;
  f.SetLastBus(TForm1::EBusNames::Decoder);
  files::PrepareReportPane(f);
  // The warnings the dialog showed, for the report that may be doubtful.
  std::vector<std::string> warned;
  // The check is repeated to get the warnings as plain lines for the report, as the dialog only
  // showed them in its label.
  for (const srd::TChoiceProblem& p :
       srd::CheckChoice(c, catalogue.Value(), srd::SampleRateOf(CaptureOf(f.State))))
    if (p.warning) warned.push_back("* Warning: " + p.message);
  // The warnings go in after the first two lines of the report, or at its end if it is shorter:
  // with one line they start at index 1.
  if (!warned.empty())
    lines.insert(lines.begin() + std::min<std::size_t>(2, lines.size()), warned.begin(),
                 warned.end());
  files::AppendPaneLines(f, lines);
}

}  // namespace ruva::analyzer
