/*
 * Keeps the names given to the eight channels and merges them with the decoders' names whenever
 * somebody asks. Typed and imported names both go through SetGiven, which cleans them, stores them
 * and emits Changed only on a real difference. Names() works the merged result out afresh on each
 * call, so a new decoder choice needs no update here, only the forwarded signal. The channel
 * labels, the names dialog and the exported picture all read from this one source.
 */
#include "analyzer/window/ChannelNaming.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analyzer/Unit21.h"
#include "analyzer/srd/DecoderChoice.h"
#include "analyzer/view/Diagram.h"
#include "analyzer/view/Picture.h"
#include "analyzer/view/Png.h"
#include "analyzer/window/ChartHost.h"
#include "analyzer/window/DecoderChoiceStore.h"

namespace ruva::analyzer {

namespace {

// Holds for the dialog's fields and, through SetGiven, for imported names as well.
constexpr int kMaxNameLength = 32;

}  // namespace

TChannelNaming::TChannelNaming(const TDecoderChoiceStore& choices, QObject* parent)
    : QObject(parent), m_choices(choices) {
  // Signal to signal: listeners hear one Changed for both a new name and a new decoder choice. The
  // store is kept by reference and must outlive this object.
  connect(&choices, &TDecoderChoiceStore::Changed, this, &TChannelNaming::Changed);
}

void TChannelNaming::SetGiven(TNames names) {
  // A name is one short line: a file's line breaks or tabs become spaces.
  for (std::string& n : names) {
    QString name = QString::fromStdString(n);
    for (QChar& c : name)
      if (c.category() == QChar::Other_Control) c = ' ';
    // simplified() also trims the ends and joins runs of blanks, so "rx", tab, tab, "data" is
    // stored as "rx data".
    n = name.simplified().left(kMaxNameLength).toStdString();
  }
  // Compared after the cleaning, so names that differ only in such blanks signal nothing. The new
  // names are stored before the signal, as listeners read them back through Names().
  if (names == m_given) return;
  m_given = std::move(names);
  emit Changed();
}

TNames TChannelNaming::Names() const {
  // The given names first; a decoder's name only where it names no other channel.
  TNames names = m_given;
  const TNames fromDecoders = srd::ChannelNamesOfChoice(m_choices.Choice());
  // The search covers all given names and the decoder names already filled in for lower channels.
  // If the user calls CH4 "rx" and a decoder reads rx on CH2, CH2 stays without a name. An empty
  // decoder name finds the empty entry itself and changes nothing.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].empty() && std::find(names.begin(), names.end(), fromDecoders[i]) == names.end())
      names[i] = fromDecoders[i];
  return names;
}

// Reports the first pair only, lowest channel first. Empty names do not count as repeated, and
// upper and lower case differ.
std::string RepeatedName(const TNames& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (!names[i].empty() && names[i] == names[j])
        return "CH" + std::to_string(i) + " and CH" + std::to_string(j) + " are both named " +
               names[i] + ".";
  return {};
}

// The channel must be 0..7; it is used as an index without a check.
QString TChannelNaming::Label(int channel) const {
  const std::string name = Names()[static_cast<std::size_t>(channel)];
  return name.empty() ? QStringLiteral("CH %1").arg(channel) : QString::fromStdString(name);
}

void TChannelNaming::SetImported(TNames fileNames) {
  // The second test looks only at the channels before ch. With "rx" on CH0, CH1 and CH2, CH0 keeps
  // it and the other two are cleared. "CH3" is dropped on CH3 but kept on CH1, where it does tell
  // something.
  for (std::size_t ch = 0; ch < fileNames.size(); ++ch)
    if (fileNames[ch] == "CH" + std::to_string(ch) ||
        std::find(fileNames.begin(), fileNames.begin() + static_cast<std::ptrdiff_t>(ch),
                  fileNames[ch]) != fileNames.begin() + static_cast<std::ptrdiff_t>(ch))
      fileNames[ch].clear();
  SetGiven(std::move(fileNames));
}

TChannelNamesDialog::TChannelNamesDialog(const TChannelNaming& naming, const TNames& fromDecoders,
                                         QWidget* parent)
    : QDialog(parent) {
  setObjectName("ChannelNamesDialog");
  setWindowTitle("Channel Names");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel("The names the traces, pictures and sessions show.\n"
                 "An empty field takes the decoder's name (greyed), else CHn.",
                 this));
  auto* form = new QFormLayout;
  for (int ch = 0; ch < 8; ++ch) {
    auto* field =
        new QLineEdit(QString::fromStdString(naming.Given()[static_cast<std::size_t>(ch)]), this);
    field->setObjectName(QStringLiteral("name_CH%1").arg(ch));
    field->setMaxLength(kMaxNameLength);
    field->setPlaceholderText(QString::fromStdString(fromDecoders[static_cast<std::size_t>(ch)]));
    form->addRow(QStringLiteral("CH%1").arg(ch), field);
    Fields[static_cast<std::size_t>(ch)] = field;
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // ResetRole keeps the dialog open on a click. The fields are emptied, but the stored names stay
  // until OK.
  QPushButton* clear = buttons->addButton("Clear all", QDialogButtonBox::ResetRole);
  clear->setObjectName("ClearNames");
  connect(clear, &QPushButton::clicked, this, [this] {
    for (QLineEdit* f : Fields) f->clear();
  });
  // Names are keys (of a session, of ruva-cli's JSON): none twice.
  Problem = new QLabel(this);
  Problem->setObjectName("NamesProblem");
  Problem->setStyleSheet(QStringLiteral("color: #b00000;"));
  Problem->setVisible(false);
  layout->addWidget(Problem);
  // accepted goes through this check instead of straight to accept(), so a repeated name keeps the
  // dialog open with the reason shown. Only typed names are compared; a clash with a decoder's
  // name is settled in Names().
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const std::string why = RepeatedName(Given());
    Problem->setText(QString::fromStdString(why));
    Problem->setVisible(!why.empty());
    if (why.empty()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Trimmed, so a field holding only blanks counts as empty and leaves the channel to the decoder.
TNames TChannelNamesDialog::Given() const {
  TNames names;
  for (std::size_t ch = 0; ch < names.size(); ++ch)
    names[ch] = Fields[ch]->text().trimmed().toStdString();
  return names;
}

void ChannelNamesCommand(TForm1& f) {
  TChannelNamesDialog dialog(f.ChannelNaming(),
                             srd::ChannelNamesOfChoice(f.DecoderChoices().Choice()), &f);
  if (dialog.exec() == QDialog::Accepted) f.ChannelNaming().SetGiven(dialog.Given());
}

TResult<std::string> ChartPicturePng(TForm1& f) {
  std::vector<std::string> labels;
  // Label() rather than Names(), so a channel without a name still gets its "CH n" in the picture.
  // The order is CH0 first, as the labels' index is the channel.
  for (int ch = 0; ch < 8; ++ch) labels.push_back(f.ChannelNaming().Label(ch).toStdString());
  const view::TRasterCanvas picture =
      view::ChartPicture(f.State, f.ChartHost().ChartPixels(), labels);
  return view::EncodePng(picture.Bits(), picture.Width(), picture.Height());
}

}  // namespace ruva::analyzer

namespace ruva::analyzer {

void TForm1::ShowChannelNames() {
  for (int k = 0; k < 8; ++k) {
    const int ch = 7 - k;  // Label1 is CH 7
    QLabel* label = ChannelLabels[k];
    const QString name = m_channelNaming->Label(ch);
    const bool named = !m_channelNaming->Names()[static_cast<std::size_t>(ch)].empty();
    // The designed labels are narrow: a longer name gets a smaller type
    // (down to 6 points or 8 pixels), then is cut; the tooltip holds it whole.
    QFont font = ChannelLabels[7]->parentWidget()->font();
    // Takes one step down, or returns false at the limit. A QFont sized in points reports a pixel
    // size of -1, hence the two branches: 13 px allows five steps to 8, 9 points six steps to 6.
    auto smaller = [&font] {
      if (font.pixelSize() > 0) {
        if (font.pixelSize() <= 8) return false;
        font.setPixelSize(font.pixelSize() - 1);
      } else {
        if (font.pointSizeF() <= 6) return false;
        font.setPointSizeF(font.pointSizeF() - 0.5);
      }
      return true;
    };
    // The condition does all the work: smaller() is reached only while the name is too wide, and
    // its false ends the loop. Each label starts again from the parent's font, so a shorter name
    // gets its full size back.
    while (named && QFontMetrics(font).horizontalAdvance(name) > label->width() && smaller()) {
    }
    label->setFont(font);
    label->setText(QFontMetrics(font).elidedText(name, Qt::ElideRight, label->width()));
    label->setToolTip(named ? QStringLiteral("CH %1: %2").arg(ch).arg(name) : QString());
  }
}

}  // namespace ruva::analyzer
