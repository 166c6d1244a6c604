/*
 * Lets the user set up a decoder, a second one stacked on it and the rows to report, then runs
 * them and writes the result to the report pane. The dialog's fields are built from the catalogue:
 * choosing a decoder makes ShowDecoder rebuild the channels, options and stack list, which ends in
 * FillRows. The widgets themselves hold the settings until Choice reads them back.
 * ProtocolDecoderCommand decodes before it stores the choice, so one that fails to decode is not
 * kept.
 */
#include "analyzer/ProtocolDecoderDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "analyzer/DecoderViewWindow.h"
#include "analyzer/Unit21.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/ReportPane.h"

namespace ruva::analyzer {

namespace {

constexpr int kIdRole = Qt::UserRole;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The channel proposed for a decoder channel: the I2C analyzer's lines for
// scl and sda, CH0 for rx, else none.
int ProposedChannel(const std::string& id) {
  if (id == "scl" || id == "rx") return 0;
  if (id == "sda" || id == "tx") return 1;
  // Means no channel. ShowDecoder replaces it with a numbered channel if the decoder requires the
  // line.
  return -1;
}

// The first stack as decoded.
srd::TStack Stack0(const srd::TDecoderChoice& c) {
  const auto stacks = c.Active();
  return stacks.empty() ? srd::TStack{} : stacks[0];
}

// Removing a row also deletes its widgets, so pointers to them are dead afterwards.
void ClearForm(QFormLayout* form) {
  while (form->rowCount() > 0) form->removeRow(0);
}

}  // namespace

TProtocolDecoderDialog::TProtocolDecoderDialog(const std::vector<srd::TDecoderInfo>& catalogue,
                                               const srd::TDecoderChoice& initial, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue) {
  setObjectName("ProtocolDecoderDialog");
  setWindowTitle("Protocol Decoder");
  auto* layout = new QVBoxLayout(this);
  Filter = new QLineEdit(this);
  Filter->setObjectName("DecoderFilter");
  Filter->setPlaceholderText("Search");
  layout->addWidget(Filter);
  Decoders = new QListWidget(this);
  Decoders->setObjectName("DecoderList");
  for (const srd::TDecoderInfo& d : m_catalogue) {
    // Only decoders that read raw logic samples can stand first; those that need another decoder's
    // output are offered under "Stack on it".
    if (std::find(d.inputs.begin(), d.inputs.end(), "logic") == d.inputs.end()) continue;
    auto* item = new QListWidgetItem(Q(d.id + " - " + d.longname), Decoders);
    item->setData(kIdRole, Q(d.id));
    item->setToolTip(Q(d.desc));
  }
  layout->addWidget(Decoders, 1);
  Description = new QLabel(this);
  Description->setObjectName("DecoderDescription");
  Description->setWordWrap(true);
  layout->addWidget(Description);
  auto* channels = new QGroupBox("Channels", this);
  m_channels = new QFormLayout(channels);
  layout->addWidget(channels);
  auto* options = new QGroupBox("Options", this);
  m_options = new QFormLayout(options);
  layout->addWidget(options);
  auto* stackRow = new QFormLayout;
  Stacked = new QComboBox(this);
  Stacked->setObjectName("StackedDecoder");
  stackRow->addRow("Stack on it:", Stacked);
  layout->addLayout(stackRow);
  layout->addWidget(new QLabel("Rows in the report (none ticked: all):", this));
  Rows = new QListWidget(this);
  Rows->setObjectName("ReportRows");
  layout->addWidget(Rows, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Filter, &QLineEdit::textChanged, this, &TProtocolDecoderDialog::ApplyFilter);
  // The item is null when the list has no current entry. A decoder picked by hand starts from its
  // defaults, hence no initial choice.
  connect(Decoders, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) ShowDecoder(item->data(kIdRole).toString().toStdString(), nullptr);
  });
  // Another stacked decoder brings other rows, so the list is built again with nothing ticked.
  connect(Stacked, &QComboBox::currentIndexChanged, this, [this] { FillRows(nullptr); });

  const srd::TStack first = Stack0(initial);
  const std::string firstId = first.empty() ? std::string() : first[0].id;
  for (int i = 0; i < Decoders->count(); ++i)
    if (Decoders->item(i)->data(kIdRole).toString().toStdString() == firstId) {
      // Without the block, selecting the row would first build all fields with defaults, and the
      // call below would build them a second time with the saved settings.
      const QSignalBlocker block(Decoders);
      Decoders->setCurrentRow(i);
      ShowDecoder(firstId, &initial);
    }
}

// Returns a pointer into the catalogue, or null for an unknown id, which includes the empty one
// before a decoder is chosen.
const srd::TDecoderInfo* TProtocolDecoderDialog::Find(const std::string& id) const {
  for (const srd::TDecoderInfo& d : m_catalogue)
    if (d.id == id) return &d;
  return nullptr;
}

void TProtocolDecoderDialog::ApplyFilter(const QString& text) {
  for (int i = 0; i < Decoders->count(); ++i) {
    QListWidgetItem* item = Decoders->item(i);
    // Searches the visible name and the description kept as the tooltip. An empty filter is
    // contained in every text and so shows all entries.
    item->setHidden(!item->text().contains(text, Qt::CaseInsensitive) &&
                    !item->toolTip().contains(text, Qt::CaseInsensitive));
  }
}

void TProtocolDecoderDialog::ShowDecoder(const std::string& id,
                                         const srd::TDecoderChoice* initial) {
  const srd::TDecoderInfo* d = Find(id);
  if (!d) return;
  m_current = id;
  Description->setText(Q(d->longname + ": " + d->desc));
  ClearForm(m_channels);
  ClearForm(m_options);
  // These maps still point at the widgets just deleted, so they must be emptied before they are
  // filled again.
  ChannelBoxes.clear();
  OptionFields.clear();
  const srd::TStack initialStack = initial ? Stack0(*initial) : srd::TStack{};
  // Points into initialStack, which therefore has to stay alive as long as setup is used. Null
  // means that defaults are proposed.
  const srd::TDecoderSetup* setup = initialStack.empty() ? nullptr : &initialStack[0];
  std::vector<srd::TChannelInfo> all = d->channels;
  all.insert(all.end(), d->optionalChannels.begin(), d->optionalChannels.end());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const srd::TChannelInfo& c = all[i];
    // Required channels come first in the joined list, so the index alone tells them apart.
    const bool required = i < d->channels.size();
    auto* box = new QComboBox(this);
    box->setObjectName(Q("channel_" + c.id));
    box->addItem("-", -1);
    for (int ch = 0; ch < 8; ++ch) box->addItem(QStringLiteral("CH%1").arg(ch), ch);
    int proposed = ProposedChannel(c.id);
    // A required channel with no known name takes its position as channel: the third gets CH2, and
    // a ninth starts over at CH0.
    if (proposed < 0 && required) proposed = static_cast<int>(i) % 8;
    if (setup) {
      // Saved settings replace the proposal completely. A channel they do not mention was left
      // open on purpose and stays at "-".
      proposed = -1;
      for (const auto& [cid, ch] : setup->channels)
        if (cid == c.id) proposed = ch;
    }
    // The entry "-" sits at index 0, so -1 selects it and channel 3 selects index 4.
    box->setCurrentIndex(proposed + 1);
    box->setToolTip(Q(c.desc));
    m_channels->addRow(Q(c.name + (required ? " *" : "")), box);
    ChannelBoxes[c.id] = box;
  }
  for (const srd::TOptionInfo& o : d->options) {
    srd::TOptionValue value = o.def;
    if (setup)
      for (const auto& [oid, v] : setup->options)
        if (oid == o.id) value = v;
    QWidget* field = nullptr;
    // An option with a fixed set of values gets a list, any other a text field. Choice relies on
    // there being only these two kinds.
    if (!o.values.empty()) {
      auto* box = new QComboBox(this);
      for (const srd::TOptionValue& v : o.values) box->addItem(Q(srd::OptionText(v)));
      box->setCurrentText(Q(srd::OptionText(value)));
      field = box;
    } else {
      field = new QLineEdit(Q(srd::OptionText(value)), this);
    }
    field->setObjectName(Q("option_" + o.id));
    field->setToolTip(Q(o.desc));
    m_options->addRow(Q(o.desc), field);
    OptionFields[o.id] = field;
  }
  {
    // Clearing and filling the box would call FillRows on a half-built list and without the saved
    // ticks. It is called once at the end instead.
    const QSignalBlocker block(Stacked);
    Stacked->clear();
    Stacked->addItem("(none)", QString());
    for (const srd::TDecoderInfo& up : m_catalogue)
      if (std::any_of(d->outputs.begin(), d->outputs.end(), [&](const std::string& out) {
            // A decoder fits on top if at least one of its inputs is an output of the current one.
            return std::find(up.inputs.begin(), up.inputs.end(), out) != up.inputs.end();
          }))
        Stacked->addItem(Q(up.id + " - " + up.longname), Q(up.id));
    if (initialStack.size() > 1) {
      const int at = Stacked->findData(Q(initialStack[1].id));
      if (at >= 0) Stacked->setCurrentIndex(at);
    }
  }
  FillRows(initial);
}

void TProtocolDecoderDialog::FillRows(const srd::TDecoderChoice* initial) {
  std::set<std::pair<std::string, std::string>> ticked;
  if (initial)
    for (const srd::TShownRow& r : initial->shown) ticked.insert({r.decoder, r.row});
  Rows->clear();
  // The rows of the chosen decoder come first, followed by those of the stacked one, if any.
  std::vector<std::string> ids = {m_current};
  if (const QString up = Stacked->currentData().toString(); !up.isEmpty())
    ids.push_back(up.toStdString());
  for (const std::string& id : ids)
    if (const srd::TDecoderInfo* d = Find(id))
      for (const srd::TAnnotationRowInfo& r : d->rows) {
        auto* item = new QListWidgetItem(Q(id + ": " + r.desc), Rows);
        // Decoder and row are joined by a tab, and Choice splits them at the tab again.
        item->setData(kIdRole, Q(id + "\t" + r.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.count({id, r.id}) ? Qt::Checked : Qt::Unchecked);
      }
}

srd::TOrError<srd::TDecoderChoice> TProtocolDecoderDialog::Choice() const {
  const srd::TDecoderInfo* d = Find(m_current);
  if (!d) return std::string("Choose a decoder from the list.");
  srd::TStack stack;
  srd::TDecoderSetup setup{d->id, {}, {}};
  // The entry "-" carries -1, so an open channel is left out of the setup, not stored with a
  // number.
  for (const auto& [id, box] : ChannelBoxes)
    if (const int ch = box->currentData().toInt(); ch >= 0) setup.channels.emplace_back(id, ch);
  for (const srd::TOptionInfo& o : d->options) {
    // ShowDecoder made a field for each option of the current decoder, so the lookup succeeds for
    // the same id.
    const QWidget* field = OptionFields.at(o.id);
    const auto* box = qobject_cast<const QComboBox*>(field);
    const QString text = box ? box->currentText() : static_cast<const QLineEdit*>(field)->text();
    auto v = srd::ParseOptionValue(*d, o, text.toStdString());
    // The first value that does not parse ends the reading, and its message is returned in place
    // of a choice.
    if (auto* message = std::get_if<std::string>(&v)) return *message;
    setup.options.emplace_back(o.id, std::get<srd::TOptionValue>(v));
  }
  stack.push_back(std::move(setup));
  // The stacked decoder gets no channels or options of its own, as the dialog has no fields for
  // them.
  if (const QString up = Stacked->currentData().toString(); !up.isEmpty())
    stack.push_back({up.toStdString(), {}, {}});
  srd::TDecoderChoice c = srd::ChoiceOf({std::move(stack)});
  for (int i = 0; i < Rows->count(); ++i)
    if (Rows->item(i)->checkState() == Qt::Checked) {
      const QStringList parts = Rows->item(i)->data(kIdRole).toString().split('\t');
      c.shown.push_back({parts[0].toStdString(), parts[1].toStdString()});
    }
  return c;
}

void ProtocolDecoderCommand(TForm1& f) {
  TDecoderChoiceStore& store = f.DecoderChoices();
  auto fault = [&f](const std::string& message) {
    f.Boxes().Show(&f, Q(message), "Protocol Decoder", ruva::platform::TBoxIcon::Error);
  };
  // A choice that could not be loaded is reported but does not stop the command, so the user can
  // set a new one.
  if (!store.LoadProblem().empty()) fault(store.LoadProblem());
  auto catalogue = srd::Catalogue();
  if (auto* message = std::get_if<std::string>(&catalogue)) return fault(*message);
  TProtocolDecoderDialog dialog(std::get<std::vector<srd::TDecoderInfo>>(catalogue),
                                store.Choice(), &f);
  if (dialog.exec() != QDialog::Accepted) return;
  auto choice = dialog.Choice();
  if (auto* message = std::get_if<std::string>(&choice)) return fault(*message);
  const srd::TDecoderChoice& c = std::get<srd::TDecoderChoice>(choice);
  // Decoding comes first: if it fails, the stored choice and the report pane stay as they were.
  auto lines = srd::DecoderReportLines(f.State, c);
  if (auto* message = std::get_if<std::string>(&lines)) return fault(*message);
  // An open decoder view follows the shared choice at once.
  if (const std::string why = store.Set(c); !why.empty()) fault(why);
  f.SetLastBus(TForm1::EBusNames::Decoder);
  files::PrepareReportPane(f);
  files::AppendPaneLines(f, std::get<std::vector<std::string>>(lines));
}

}  // namespace ruva::analyzer
