// Analyze > "Protocol Decoder...": stacks of any depth chosen, mapped and set
// up on every level, their report in the pane, the choice there again after a
// restart; each refusal keeps the dialog open with the field marked and the
// edits kept; switching off and removing down to an empty choice.

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <sstream>

#include "analyzer/FormFixture.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/window/DecoderChoiceStore.h"
#include "analyzer/window/DecoderViewWindow.h"
#include "analyzer/window/ProtocolDecoderDialog.h"

namespace ruva::analyzer {
namespace {

using namespace ruva::analyzer::test;

const std::vector<srd::TDecoderInfo>& Library() {
  // The catalogue is fetched at the first call and kept until the program ends. Later tests share
  // it, and a dialog may hold the reference for as long as it likes.
  static const std::vector<srd::TDecoderInfo> catalogue = srd::Catalogue().Value();
  return catalogue;
}

// The decoder `id` highlighted in the catalogue after searching for `search`.
void Highlight(TProtocolDecoderDialog& d, const char* search, const char* id) {
  // The loop reads the hidden flags right after this line, so the list has to be filtered as soon
  // as the text changes, not later from the event loop.
  d.Filter->setText(search);
  for (int i = 0; i < d.Decoders->count(); ++i)
    if (!d.Decoders->item(i)->isHidden() &&
        d.Decoders->item(i)->data(Qt::UserRole).toString() == id)
      d.Decoders->setCurrentRow(i);
  ASSERT_NE(d.Decoders->currentItem(), nullptr) << id;
  // When no visible row has the id, an earlier highlight may still be there, and this catches it.
  // A failed ASSERT leaves this helper only, so the caller still runs on.
  ASSERT_EQ(d.Decoders->currentItem()->data(Qt::UserRole).toString(), id);
}

void AddStack(TProtocolDecoderDialog& d, const char* id) {
  Highlight(d, id, id);
  ASSERT_TRUE(d.AddStackButton->isEnabled()) << id;
  // The tests set options and channels straight after this call. That works because the new
  // stack's decoder becomes the one whose fields are shown.
  d.AddStackButton->click();
}

void StackOn(TProtocolDecoderDialog& d, const char* id) {
  Highlight(d, id, id);
  ASSERT_TRUE(d.StackOnButton->isEnabled()) << id;
  // Puts the decoder on top of the stack that is selected, so a test has to add or select a stack
  // first.
  d.StackOnButton->click();
}

void Type(TProtocolDecoderDialog& d, const std::string& option, const QString& text) {
  // OptionFields holds the fields of the decoder now shown. An option of another decoder makes
  // at() throw, so select the right level before typing.
  QWidget* field = d.OptionFields.at(option);
  if (auto* box = qobject_cast<QComboBox*>(field))
    box->setCurrentText(text);
  else
    static_cast<QLineEdit*>(field)->setText(text);
}

QString Text(TProtocolDecoderDialog& d, const std::string& option) {
  QWidget* field = d.OptionFields.at(option);
  if (auto* box = qobject_cast<QComboBox*>(field)) return box->currentText();
  return static_cast<QLineEdit*>(field)->text();
}

// The label the form puts before a field.
QString LabelOf(QWidget* field) {
  auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
  // A field outside a form layout, or without a QLabel, gives an empty string. The comparison in
  // the test then fails with a readable message instead of a crash.
  if (!form) return {};
  auto* label = qobject_cast<QLabel*>(form->labelForField(field));
  return label ? label->text() : QString();
}

const srd::TDecoderSetup& SetupOf(const srd::TDecoderChoice& c, int stack, int level) {
  // Level 0 is the lowest decoder of the stack. at() throws for a stack or level that is not
  // there, and the returned reference lives only as long as the choice passed in.
  return c.stacks.at(static_cast<std::size_t>(stack))
      .decoders.at(static_cast<std::size_t>(level))
      .setup;
}

srd::TOptionValue OptionOf(const srd::TDecoderSetup& s, const std::string& id) {
  for (const auto& [oid, v] : s.options)
    if (oid == id) return v;
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // here and a default value goes back to the caller.
  ADD_FAILURE() << "no option " << id << " of " << s.id;
  return {};
}

// The dialog on its own, its try recorded.
class DecoderDialog : public ::testing::Test {
 protected:
  std::unique_ptr<TProtocolDecoderDialog> Open(const srd::TDecoderChoice& initial = {},
                                               std::optional<std::uint64_t> rate = 100000) {
    // The default rate of 100000 Hz means 10 us a sample, and nullopt means a capture without
    // sample time. The dialog is shown without its own event loop, so a test can call Ok() and
    // look at the result directly.
    auto d = std::make_unique<TProtocolDecoderDialog>(Library(), initial, rate);
    d->SetTry([this](const srd::TDecoderChoice& c) {
      // The choice is recorded before the answer is given, so tried also holds the choices that
      // were turned down. The lambda uses the fixture, which must outlive the dialog.
      tried.push_back(c);
      return tryAnswer;
    });
    d->show();
    return d;
  }
  // One entry for each time OK got past the dialog's own checks, in order.
  std::vector<srd::TDecoderChoice> tried;
  // Stands in for the outcome of the decode: empty accepts the choice, and another text is shown
  // as the message and keeps the dialog open.
  std::string tryAnswer;
};

TEST_F(DecoderDialog, EachRefusalKeepsTheDialogOpenWithTheFieldMarked) {
  struct TCase {
    const char* name;
    std::function<void(TProtocolDecoderDialog&)> act;
    std::optional<std::uint64_t> rate;
    std::string message;
    std::string field;  // "channel ID", "option ID" or "" for none
  };
  const TCase cases[] = {
      {"required channel not mapped",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "i2c");
         // Entry 0 of a channel box means not mapped, so the capture channels are shifted by one:
         // CH0 is entry 1 and CH2 is entry 3.
         d.ChannelBoxes.at("sda")->setCurrentIndex(0);
       },
       100000, "Channel SDA of i2c is not mapped: choose the capture channel it reads.",
       "channel sda"},
      {"baud rate 0",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "uart");
         Type(d, "baudrate", "0");
       },
       100000, "Baud rate of uart must be above 0.", "option baudrate"},
      {"baud rate not a number",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "uart");
         Type(d, "baudrate", "fast");
       },
       100000, "Baud rate of uart takes a whole number, not \"fast\".", "option baudrate"},
      {"SPI word size 0",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "spi");
         Type(d, "wordsize", "0");
       },
       100000, "Word size of spi must be above 0.", "option wordsize"},
      {"uart on no channel",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "uart");
         d.ChannelBoxes.at("rx")->setCurrentIndex(0);
         d.ChannelBoxes.at("tx")->setCurrentIndex(0);
       },
       100000, "Decoder uart reads no channel: map RX or TX to a capture channel.", "channel rx"},
      {"no sample time under an external clock",
       [](TProtocolDecoderDialog& d) { AddStack(d, "uart"); }, std::nullopt,
       "Decoder uart measures time, and this capture has no sample time: under an external clock "
       "or in STATE mode a sample has no time. Capture with an internal clock to decode it.",
       ""},
      {"a fault in the second stack names it",
       [](TProtocolDecoderDialog& d) {
         AddStack(d, "uart");
         // 9600 is well below half of 100000 Hz, so the first stack has neither a fault nor a
         // warning and the message can only come from the second.
         Type(d, "baudrate", "9600");
         AddStack(d, "uart");
         Type(d, "baudrate", "0");
         d.Select(0, 0);  // the fault is found wherever the user looks
       },
       100000, "Baud rate of uart in stack 2 must be above 0.", "option baudrate"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list belongs to the fixture and outlives each case. Without this, a choice tried in one
    // case would fail the check in those after it.
    tried.clear();
    auto d = Open({}, c.rate);
    c.act(*d);
    d->Ok();
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(tried.empty()) << "the library ran before the plain check";
    EXPECT_TRUE(d->Message->isVisible());
    // The message is shown as HTML, so the expected text is escaped the same way: the quotes
    // around "fast" appear as &quot; in it.
    EXPECT_TRUE(d->Message->text().contains(QString::fromStdString(c.message).toHtmlEscaped()))
        << d->Message->text().toStdString();
    if (c.field.rfind("channel ", 0) == 0) {
      // The 8 skips "channel " and leaves the id, just as the 7 below skips "option ".
      QComboBox* box = d->ChannelBoxes.at(c.field.substr(8));
      EXPECT_TRUE(box->property("problem").toBool());
      // A widget has the keyboard focus only while its window is active, which a test display may
      // not grant. The focus is therefore required only when the window is active.
      EXPECT_TRUE(box->hasFocus() || !d->isActiveWindow());
    } else if (c.field.rfind("option ", 0) == 0) {
      EXPECT_TRUE(d->OptionFields.at(c.field.substr(7))->property("problem").toBool());
    }
    // No option other than the expected one may be marked. For a channel fault, or one without a
    // field, that means none of the options.
    for (const auto& [id, field] : d->OptionFields)
      if (c.field != "option " + id) {
        EXPECT_FALSE(field->property("problem").toBool()) << id;
      }
  }
}

TEST_F(DecoderDialog, EditsSurviveAFaultAndAChangeOfDecoderShown) {
  auto d = Open();
  AddStack(*d, "uart");
  Type(*d, "baudrate", "9600");
  Type(*d, "parity", "even");
  d->ChannelBoxes.at("rx")->setCurrentIndex(3);  // CH2
  AddStack(*d, "spi");
  Type(*d, "wordsize", "0");
  d->Ok();
  ASSERT_TRUE(d->isVisible());
  // The fault is in the second stack, so that is the one still shown, with the refused 0 in its
  // field.
  EXPECT_EQ(d->SelectedStack(), 1);
  EXPECT_EQ(Text(*d, "wordsize"), "0");
  // The marked field loses its mark once edited; the first stack kept its edits.
  Type(*d, "wordsize", "16");
  EXPECT_FALSE(d->OptionFields.at("wordsize")->property("problem").toBool());
  // Going back rebuilds the fields from what the dialog has stored, so this shows that the edits
  // were kept when another decoder came into view.
  d->Select(0, 0);
  EXPECT_EQ(Text(*d, "baudrate"), "9600");
  EXPECT_EQ(Text(*d, "parity"), "even");
  EXPECT_EQ(d->ChannelBoxes.at("rx")->currentText(), "CH2");
  // A fault of the try (the library's) keeps the dialog open too, with its message.
  tryAnswer = "uart-1: the decoder failed";
  d->Ok();
  // The first OK was stopped by the word size of 0 and never reached the try, so this one is the
  // first entry.
  ASSERT_EQ(tried.size(), 1u);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->Message->text().contains("uart-1: the decoder failed"));
  // Nothing is edited between the two attempts, so the second proves that a failed try leaves the
  // dialog ready for use.
  tryAnswer.clear();
  d->Ok();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  ASSERT_EQ(tried.size(), 2u);
  const srd::TDecoderChoice& c = tried.back();
  ASSERT_EQ(c.stacks.size(), 2u);
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 0), "baudrate"), srd::TOptionValue(std::int64_t{9600}));
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 0), "parity"), srd::TOptionValue(std::string("even")));
  // Only rx was moved, from its default to CH2. The tx entry still holds the CH1 it was given when
  // the stack was added.
  EXPECT_EQ(SetupOf(c, 0, 0).channels,
            (std::vector<std::pair<std::string, int>>{{"rx", 2}, {"tx", 1}}));
  EXPECT_EQ(OptionOf(SetupOf(c, 1, 0), "wordsize"), srd::TOptionValue(std::int64_t{16}));
}

TEST_F(DecoderDialog, OptionsAreNamedByTheirLabels) {
  auto d = Open();
  AddStack(*d, "uart");
  EXPECT_EQ(LabelOf(d->OptionFields.at("baudrate")), "Baud rate");
  EXPECT_EQ(LabelOf(d->OptionFields.at("stop_bits")), "Stop bits");
  EXPECT_EQ(LabelOf(d->ChannelBoxes.at("rx")), "RX");
  AddStack(*d, "i2c");
  // The star marks a channel the decoder cannot do without. RX of uart has none, because either of
  // its two channels is enough.
  EXPECT_EQ(LabelOf(d->ChannelBoxes.at("scl")), "SCL *");
  EXPECT_EQ(LabelOf(d->OptionFields.at("address_format")), "Displayed slave address format");
}

// Named capture channels (an imported file's TX, SCL, SDA) are shown beside
// CH0..CH7 and read the decoder channels of the same name.
TEST_F(DecoderDialog, MapsChannelsByTheirNames) {
  // The names are listed by capture channel, so TX belongs to CH2, scl to CH5 and SDA to CH6.
  TProtocolDecoderDialog d(Library(), {}, 100000, {"", "", "TX", "", "", "scl", "SDA", ""});
  d.show();
  AddStack(d, "i2c");
  // The names match without regard to case: "TX" serves tx and "SDA" serves sda. The box shows the
  // name as it was given.
  EXPECT_EQ(d.ChannelBoxes.at("scl")->currentText(), "CH5 scl");
  EXPECT_EQ(d.ChannelBoxes.at("sda")->currentText(), "CH6 SDA");
  AddStack(d, "uart");
  EXPECT_EQ(d.ChannelBoxes.at("tx")->currentText(), "CH2 TX");
  EXPECT_EQ(d.ChannelBoxes.at("rx")->currentText(), "CH0");  // not named: the usual line
}

// The search narrowed: what it hides is not what Add or OK acts on.
TEST_F(DecoderDialog, OkActsOnWhatIsShown) {
  {
    auto d = Open();
    Highlight(*d, "uart", "uart");
    EXPECT_TRUE(d->AddStackButton->isEnabled());
    d->Filter->setText("spi");
    // The highlighted uart is now hidden by the search. Were the button still enabled, it would
    // add a decoder the user cannot see.
    EXPECT_FALSE(d->AddStackButton->isEnabled());
    d->Ok();  // nothing chosen, nothing highlighted: the empty choice
    // An empty choice goes through the try like any other, so taking every decoder away can be
    // confirmed with OK.
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_TRUE(tried[0].stacks.empty());
  }
  tried.clear();
  {
    // Enter in the search finds, it does not close the dialog.
    auto d = Open();
    d->Filter->setFocus();
    QTest::keyClicks(d->Filter, "eeprom24");
    // Return in a dialog normally presses its default button, which would accept the dialog in the
    // middle of a search.
    QTest::keyClick(d->Filter, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(tried.empty());
    ASSERT_NE(d->Decoders->currentItem(), nullptr);
    EXPECT_EQ(d->Decoders->currentItem()->data(Qt::UserRole).toString(), "eeprom24xx");
  }
  auto d = Open();
  Highlight(*d, "uart", "uart");
  // The second highlight replaces the first, so OK must take spi and leave no trace of uart.
  Highlight(*d, "spi", "spi");
  d->Ok();  // nothing chosen yet: OK takes the decoder highlighted, as shown
  ASSERT_EQ(tried.size(), 1u);
  ASSERT_EQ(tried[0].stacks.size(), 1u);
  EXPECT_EQ(SetupOf(tried[0], 0, 0).id, "spi");
}

TEST_F(DecoderDialog, ABitRateTheCaptureCannotResolveWarnsAndStillDecodes) {
  auto d = Open({}, 100000);  // 10 us a sample
  AddStack(*d, "uart");
  Type(*d, "baudrate", "9600");
  // Adding uart brings its default of 115200, which is above the limit of 50000 and warns at once.
  // Typing 9600 has to take that warning away again.
  EXPECT_FALSE(d->Message->isVisible());
  Type(*d, "baudrate", "57600");
  // 57600 is above 50000. The warning is there before OK is pressed, so the check follows each
  // edit.
  ASSERT_TRUE(d->Message->isVisible());
  EXPECT_TRUE(d->Message->text().contains(
      "Baud rate of uart: 57600 bit/s is above half the sample rate (100000 Hz): the capture "
      "cannot resolve it."))
      << d->Message->text().toStdString();
  d->Ok();
  // A warning differs from a refusal here: the message may stay, but the choice reaches the try
  // and the dialog closes.
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(tried.size(), 1u);
}

TEST_F(DecoderDialog, SwitchedOffAndRemovedDownToNothing) {
  auto d = Open(srd::ChoiceOf({{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"eeprom24xx", {}, {}}},
                               {{"uart", {}, {{"rx", 2}}}}}));
  // Top-level items are stacks and their children are the decoders, lowest first. Item and child
  // numbers are thus the stack and level used elsewhere.
  ASSERT_EQ(d->Chosen->topLevelItemCount(), 2);
  EXPECT_EQ(d->Chosen->topLevelItem(0)->text(0), "Stack 1: i2c > eeprom24xx");
  // Unticked in the list: switched off, kept.
  d->Chosen->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  d->Chosen->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);
  d->Ok();
  ASSERT_EQ(tried.size(), 1u);
  EXPECT_FALSE(tried[0].stacks[1].on);
  EXPECT_FALSE(tried[0].stacks[0].decoders[1].on);
  // Both stacks are still in the choice, but Active() drops the uart and cuts the first stack
  // above i2c, which leaves one stack of one decoder.
  ASSERT_EQ(tried[0].Active().size(), 1u);
  EXPECT_EQ(tried[0].Active()[0].size(), 1u);

  // The stacked decoder removed, then each stack: nothing is left.
  auto again = Open(tried[0]);
  // The tick has to come from the choice passed in, or opening the dialog and pressing OK would
  // switch the stack on again.
  EXPECT_EQ(again->Chosen->topLevelItem(1)->checkState(0), Qt::Unchecked);
  again->Select(0, 1);
  again->RemoveButton->click();
  ASSERT_EQ(again->Chosen->topLevelItem(0)->childCount(), 1);
  again->Select(0, 0);
  again->RemoveButton->click();  // the last decoder of the stack takes the stack
  // The uart stack moves up from 1 to 0 once the first is gone, so the next Select uses 0.
  ASSERT_EQ(again->Chosen->topLevelItemCount(), 1);
  // Level -1 selects the stack itself, and Remove then takes it with whatever it holds.
  again->Select(0, -1);
  again->RemoveButton->click();
  EXPECT_EQ(again->Chosen->topLevelItemCount(), 0);
  EXPECT_FALSE(again->RemoveButton->isEnabled());
  EXPECT_EQ(again->Rows->count(), 0);
  again->Ok();
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_TRUE(tried[1].stacks.empty());
  // The rows to show go with their decoders. Otherwise the saved file could name a row of a
  // decoder that is no longer chosen.
  EXPECT_TRUE(tried[1].shown.empty());
}

TEST_F(DecoderDialog, OpensAtOneSizeThatShowsItsNamesWhole) {
  auto first = Open();
  const QSize size = first->size();
  const QRect screen = first->screen()->availableGeometry();
  EXPECT_LE(size.width(), screen.width());
  EXPECT_LE(size.height(), screen.height());
  const QFontMetrics fm(first->Decoders->font());
  // The viewport is the list without its frame and scroll bar, so this is the width the text
  // really has.
  const int room = first->Decoders->viewport()->width();
  for (int i = 0; i < first->Decoders->count(); ++i)
    EXPECT_LE(fm.horizontalAdvance(first->Decoders->item(i)->text()), room)
        << first->Decoders->item(i)->text().toStdString();
  // With a deep choice it opens just as large, and stays so while decoders are shown.
  auto deep = Open(srd::ChoiceOf(
      {{{"i2c", {}, {{"scl", 0}, {"sda", 1}}}, {"i2cfilter", {}, {}}, {"eeprom24xx", {}, {}}},
       {{"can", {}, {{"can_rx", 0}}}},
       {{"swd", {}, {{"swclk", 0}, {"swdio", 1}}}}}));
  // The size must not depend on the choice. The checks below repeat this after other decoders,
  // with other numbers of fields, have been shown.
  EXPECT_EQ(deep->size(), size);
  deep->Select(1, 0);
  deep->Select(0, 2);
  EXPECT_EQ(deep->size(), size);
  // The longest option labels of the library are not cut.
  deep->Select(2, 0);
  // The fields for this level were only just made. Handling the waiting events lets the layout
  // place them before their widths are read.
  QApplication::processEvents();
  // With no fields the loop would check nothing and still pass.
  ASSERT_FALSE(deep->OptionFields.empty());
  for (const auto& [id, field] : deep->OptionFields) {
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    auto* label = qobject_cast<QLabel*>(form->labelForField(field));
    ASSERT_NE(label, nullptr) << id;
    // The size hint is the width the label needs for its full text, so a narrower label would be
    // cut.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_LE(field->geometry().right(), field->parentWidget()->width()) << id;
  }
  EXPECT_EQ(deep->size(), size);
}

// ---- through the menu, in the window ---------------------------------------

class DecoderWindow : public ruva::test::FormFixture {
 protected:
  // Opens the dialog from the menu; `act` runs on it while it is open and
  // leaves it closed (OK that is taken, or Cancel).
  void OpenDialog(const std::function<void(TProtocolDecoderDialog&)>& act) {
    // Tells whether the dialog came up and act ran to its end. If the menu opened nothing, the
    // test would otherwise pass without checking a thing.
    bool ran = false;
    // The menu action does not return until the dialog is closed, so the work is queued first and
    // runs in the dialog's own event loop. The captured references stay valid because that happens
    // before this function ends.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TProtocolDecoderDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      act(*d);
      // A refused OK leaves the dialog open, and the action below would then wait for ever.
      // Rejecting it here acts as Cancel.
      if (d->isVisible()) d->reject();
      ran = true;
    });
    form->ProtocolDecoder1->trigger();
    EXPECT_TRUE(ran);
  }
  // A missing file gives an empty string, just as an empty file does, so a test that expects ""
  // does not tell the two apart.
  std::string ChoiceFile() {
    std::ifstream in(dir.File("RUVA.DEC"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Load(const std::vector<std::uint8_t>& samples) {
    const TAnalyzerState s = CaptureOf(samples, 3);
    form->State.Samples = s.Samples;
    // Row 3 is the 10 us clock that CaptureOf was given. Samples and clock have to agree, or the
    // decoded bit rates and times would be wrong.
    ApplyClockRow(form->State, 3);
    form->State.SourceMode = 0;
    form->State.Cursor1 = 0;
    // The report covers the range between the cursors, so they are set to the first and the last
    // sample.
    form->State.Cursor2 = kSampleCount - 1;
  }
};

TEST_F(DecoderWindow, ChosenMappedStackedReportedAndKeptForTheNextStart) {
  Make();
  const QList<QAction*> items = form->Analyze->actions();
  // Among the additions after the designed entries; Decoder View follows it
  // and History... is the last.
  ASSERT_GT(items.indexOf(form->ProtocolDecoder1), items.indexOf(form->Measure1));
  ASSERT_EQ(items[items.indexOf(form->ProtocolDecoder1) + 1], form->DecoderView1);
  ASSERT_EQ(items.back(), form->History1);
  EXPECT_EQ(form->ProtocolDecoder1->text(), "Protocol Decoder...");
  Load(EepromSamples());
  OpenDialog([](TProtocolDecoderDialog& d) {
    AddStack(d, "i2c");
    // Without channel names the decoder's channels take the capture channels in order, which is
    // where EepromSamples has its two lines.
    EXPECT_EQ(d.ChannelBoxes.at("scl")->currentText(), "CH0");
    EXPECT_EQ(d.ChannelBoxes.at("sda")->currentText(), "CH1");
    StackOn(d, "eeprom24xx");
    bool ticked = false;
    for (int i = 0; i < d.Rows->count(); ++i)
      if (d.Rows->item(i)->data(Qt::UserRole).toString() == "eeprom24xx\tops") {
        d.Rows->item(i)->setCheckState(Qt::Checked);
        ticked = true;
      }
    // Without this, a renamed row would leave nothing ticked and the failure would only show up
    // later as an odd report.
    ASSERT_TRUE(ticked);
    d.OkButton->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  const QString pane = form->Memo1->toPlainText();
  EXPECT_TRUE(pane.startsWith("* Protocol decoder: i2c > eeprom24xx\n")) << pane.toStdString();
  EXPECT_TRUE(pane.contains("eeprom24xx-1: Page write (addr=10, 2 bytes): 42 43"))
      << pane.toStdString();
  // The i2c decoder ran, as the level above needs it, but none of its rows was ticked, so its
  // lines stay out of the report.
  EXPECT_FALSE(pane.contains("i2c-1:"));
  EXPECT_TRUE(pane.endsWith("* END"));
  // Options nobody touched are written too, with the values the dialog showed. The letter before a
  // value is its type, s for text and i for a whole number.
  EXPECT_EQ(ChoiceFile(),
            "stack\ndecoder i2c\nchannel scl 0\nchannel sda 1\noption address_format s shifted\n"
            "decoder eeprom24xx\noption chip s generic\noption addr_counter i 0\n"
            "show eeprom24xx ops\n");

  Make();  // the next start, in the same folder
  OpenDialog([](TProtocolDecoderDialog& d) {
    ASSERT_EQ(d.Chosen->topLevelItemCount(), 1);
    EXPECT_EQ(d.Chosen->topLevelItem(0)->text(0), "Stack 1: i2c > eeprom24xx");
    EXPECT_EQ(d.SelectedStack(), 0);
    EXPECT_EQ(d.SelectedLevel(), 0);
    int ticked = 0;
    for (int i = 0; i < d.Rows->count(); ++i)
      ticked += d.Rows->item(i)->checkState() == Qt::Checked;
    // Just the row ticked before the restart is ticked again, so the shown rows were read from the
    // file as well.
    EXPECT_EQ(ticked, 1);
  });
}

// i2c > i2cfilter > eeprom24xx, an option set on each level, all decoded.
TEST_F(DecoderWindow, AThreeLevelStackWithOptionsOnEveryLevel) {
  Make();
  Load(EepromSamples());
  OpenDialog([](TProtocolDecoderDialog& d) {
    AddStack(d, "i2c");
    // The filter and the EEPROM read 7-bit addresses: the only other value
    // of the lowest level's option would stop them.
    Type(d, "address_format", "unshifted");
    Type(d, "address_format", "shifted");
    StackOn(d, "i2cfilter");
    // The field takes a decimal number: 80 is hexadecimal 50, the address the EEPROM answers to in
    // these samples.
    Type(d, "address", "80");
    Type(d, "direction", "write");
    StackOn(d, "eeprom24xx");
    Type(d, "addr_counter", "5");
    EXPECT_EQ(d.Chosen->topLevelItem(0)->text(0), "Stack 1: i2c > i2cfilter > eeprom24xx");
    d.OkButton->click();
    EXPECT_FALSE(d.isVisible()) << d.Message->text().toStdString();
  });
  const srd::TDecoderChoice& c = form->DecoderChoices().Choice();
  ASSERT_EQ(c.stacks.size(), 1u);
  ASSERT_EQ(c.stacks[0].decoders.size(), 3u);
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 0), "address_format"),
            srd::TOptionValue(std::string("shifted")));
  // The typed "80" must be stored as a whole number and not as text, since the decoder compares it
  // with an address.
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 1), "address"), srd::TOptionValue(std::int64_t{80}));
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 1), "direction"), srd::TOptionValue(std::string("write")));
  EXPECT_EQ(OptionOf(SetupOf(c, 0, 2), "addr_counter"), srd::TOptionValue(std::int64_t{5}));
  const QString pane = form->Memo1->toPlainText();
  EXPECT_TRUE(pane.startsWith("* Protocol decoder: i2c > i2cfilter > eeprom24xx\n"))
      << pane.toStdString();
  // The filter passes the writes only: the page write, not the read back.
  EXPECT_TRUE(pane.contains("eeprom24xx-1: Page write (addr=10, 2 bytes): 42 43"))
      << pane.toStdString();
  for (const QString& line : pane.split('\n'))
    if (line.contains("eeprom24xx-1:")) {
      EXPECT_FALSE(line.contains("read", Qt::CaseInsensitive)) << line.toStdString();
    }
  // Every level's options after a restart.
  Make();
  // The dialog is built from the file here, because the second Make() starts a new window with
  // nothing in memory.
  OpenDialog([](TProtocolDecoderDialog& d) {
    d.Select(0, 0);
    EXPECT_EQ(Text(d, "address_format"), "shifted");
    d.Select(0, 1);
    EXPECT_EQ(Text(d, "address"), "80");
    d.Select(0, 2);
    EXPECT_EQ(Text(d, "addr_counter"), "5");
  });
}

TEST_F(DecoderWindow, TwoStacksOfTheSameDecoder) {
  Make();
  // The two lines differ in both channel and speed. At 10 us a sample a bit lasts about 10.4
  // samples at 9600 baud and about 20.8 at 4800, so swapped settings would not give the right
  // bytes.
  TLineWriter a(2, 10), b(5, 10);
  a.Hold(true, 200);
  b.Hold(true, 300);
  for (char ch : std::string("OK")) a.UartByte(static_cast<std::uint8_t>(ch), 9600);
  for (char ch : std::string("HI")) b.UartByte(static_cast<std::uint8_t>(ch), 4800);
  // The buffer is as long as the longer signal and starts with every line high, which is the idle
  // level of a serial line.
  std::vector<std::uint8_t> both(std::max(a.Samples().size(), b.Samples().size()), 0xFF);
  // The AND merges the captures: a bit is low when either writer pulled it low. Past the end of
  // the shorter one 0xFF is used, which leaves the other unchanged.
  for (std::size_t i = 0; i < both.size(); ++i)
    both[i] = (i < a.Samples().size() ? a.Samples()[i] : 0xFF) &
              (i < b.Samples().size() ? b.Samples()[i] : 0xFF);
  Load(both);
  OpenDialog([](TProtocolDecoderDialog& d) {
    AddStack(d, "uart");
    d.ChannelBoxes.at("rx")->setCurrentIndex(3);  // CH2
    // Without this tx would keep its default channel and be decoded as a second line.
    d.ChannelBoxes.at("tx")->setCurrentIndex(0);
    Type(d, "baudrate", "9600");
    AddStack(d, "uart");
    d.ChannelBoxes.at("rx")->setCurrentIndex(6);  // CH5
    d.ChannelBoxes.at("tx")->setCurrentIndex(0);
    Type(d, "baudrate", "4800");
    // A row is kept by decoder id and not by stack, so ticking rx-data of uart once shows it for
    // both stacks.
    for (int i = 0; i < d.Rows->count(); ++i)
      if (d.Rows->item(i)->data(Qt::UserRole).toString() == "uart\trx-data")
        d.Rows->item(i)->setCheckState(Qt::Checked);
    d.OkButton->click();
  });
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  const QString pane = form->Memo1->toPlainText();
  // Stacks are parted by a semicolon here, while the levels of one stack are joined by ">".
  EXPECT_TRUE(pane.startsWith("* Protocol decoder: uart; uart\n")) << pane.toStdString();
  // The letters "OK" are 4F and 4B, and "HI" are 48 and 49. The number after uart tells the two
  // instances apart, so each byte must appear under its own stack.
  for (const char* line : {"uart-1: 4F", "uart-1: 4B", "uart-2: 48", "uart-2: 49"})
    EXPECT_TRUE(pane.contains(line)) << line << "\n" << pane.toStdString();
  EXPECT_EQ(form->DecoderChoices().Choice().stacks.size(), 2u);
}

TEST_F(DecoderWindow, AFaultKeepsTheDialogAndChangesNothing) {
  Make();
  Load(EepromSamples());
  form->Memo1->setPlainText("before");
  bool refused = false;
  OpenDialog([&](TProtocolDecoderDialog& d) {
    AddStack(d, "i2c");
    d.ChannelBoxes.at("sda")->setCurrentIndex(0);
    d.OkButton->click();
    // Taken while the dialog is still open, since OpenDialog closes it as soon as this function
    // returns.
    refused = d.isVisible();
  });  // then Cancel
  EXPECT_TRUE(refused);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(form->Memo1->toPlainText(), "before");
  // Neither the refused OK nor the Cancel after it may reach the file, the pane or the shared
  // choice.
  EXPECT_EQ(ChoiceFile(), "");
  EXPECT_TRUE(form->DecoderChoices().Choice().stacks.empty());

  // Under an external clock uart has no sample time: said plainly, in the dialog.
  form->State.SourceMode = 1;
  ApplyClockRow(form->State, 0);
  OpenDialog([&](TProtocolDecoderDialog& d) {
    AddStack(d, "uart");
    d.OkButton->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Message->text().contains("this capture has no sample time"))
        << d.Message->text().toStdString();
    // The library speaks of a "samplerate" in its own message, so finding that word would mean its
    // text came through in place of the plain one.
    EXPECT_FALSE(d.Message->text().contains("samplerate"));
  });
  EXPECT_EQ(form->Memo1->toPlainText(), "before");
}

// A warning does not stop the decode; the report says what it warned of.
TEST_F(DecoderWindow, TheReportCarriesTheWarning) {
  Make();
  Load(EepromSamples());
  OpenDialog([](TProtocolDecoderDialog& d) {
    AddStack(d, "uart");  // 115200 baud by default, on 10 us samples
    EXPECT_TRUE(d.Message->isVisible());
    d.OkButton->click();
    EXPECT_FALSE(d.isVisible());
  });
  const QStringList pane = form->Memo1->toPlainText().split('\n');
  ASSERT_GE(pane.size(), 3);
  EXPECT_TRUE(pane[0].startsWith("* Protocol decoder: uart"));
  // The warning takes the third line, after the decoder and the sample range, so it is read before
  // any decoded line.
  EXPECT_TRUE(pane[2].startsWith(
      "* Warning: Baud rate of uart: 115200 bit/s is above half the sample rate"))
      << pane[2].toStdString();
}

// Removing the last decoder leaves the window with no decoder: the choice,
// the file and the decoder view's rows.
TEST_F(DecoderWindow, RemovingTheLastDecoderLeavesAnEmptyChoice) {
  // The file has to be there before Make(), because the choice is read once when the window is
  // made.
  dir.Write("RUVA.DEC", "decoder uart\nchannel rx 2\n");
  Make();
  Load(EepromSamples());
  ASSERT_EQ(form->DecoderChoices().Choice().stacks.size(), 1u);
  TDecoderViewWindow& view = DecoderViewWindowOf(*form);
  view.show();
  view.Follow();
  // The model is asked afresh at each call, because its tracks are replaced when the choice
  // changes.
  auto hasUart = [&view] {
    return std::any_of(view.Model().begin(), view.Model().end(),
                       [](const view::TDecoderTrack& t) { return t.name == "uart-1"; });
  };
  // The row must be there first, or its absence at the end would prove nothing.
  EXPECT_TRUE(hasUart());
  form->Memo1->setPlainText("before");
  OpenDialog([](TProtocolDecoderDialog& d) {
    d.Select(0, 0);
    // This is the only decoder of the only stack, so removing it removes the stack too. With
    // nothing highlighted in the catalogue, OK then takes the empty choice.
    d.RemoveButton->click();
    d.OkButton->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(form->DecoderChoices().Choice().stacks.empty());
  EXPECT_EQ(ChoiceFile(), "");
  EXPECT_EQ(form->Memo1->toPlainText(), "before");  // nothing decoded, no report
  EXPECT_FALSE(hasUart());                          // the view followed the choice by itself
  view.close();
  Make();
  // After a restart the emptied file must read as no choice, so the uart it held at first does not
  // come back.
  EXPECT_TRUE(form->DecoderChoices().Choice().stacks.empty());
}

}  // namespace
}  // namespace ruva::analyzer
