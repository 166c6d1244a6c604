/*
 * Draws the decoder view of one capture file into a PNG or SVG file. RunPicture parses the command
 * line, lets the option table fill a TPictureSettings, loads the capture, lays the given view and
 * cursors over its state, builds the annotation rows, renders them and writes the result. The
 * options are settled before the capture is opened, and the output is written last, so a refusal
 * on the way comes before any write. Bad arguments, file or rendering trouble and decoder trouble
 * each end with their own exit status.
 */
#include "cli/PictureCommand.h"

#include <ostream>

#include "analyzer/tracks/Tracks.h"
#include "analyzer/view/Picture.h"
#include "cli/ChannelNames.h"
#include "cli/DecodeCommand.h"
#include "cli/FileCommands.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"

namespace ruva::cli {

namespace {

namespace view = ruva::analyzer::view;

constexpr const char* kUsage =
    "usage: ruva-cli picture FILE.DAT -o OUT.png|OUT.svg [--view A,B] [--cursors A,B]\n"
    "                        [-P DECODER[:key=value...][,STACKED...]]... [--all-channels]\n"
    "                        [--width PIXELS] [--all-rows] [--hide-row 'DECODER ROW']...\n"
    "                        [--names NAMES]\n"
    "  The decoder view of the capture, as Analyze > Decoder View draws it: a\n"
    "  time ruler, the traces of samples A..B (the file's view by default) with\n"
    "  the cursors and the trigger mark, and under them the rows of the I2C and\n"
    "  LCD analyzers, or with -P those of the protocol decoders given, in the\n"
    "  syntax of ruva-cli decode (one stack each -P). Rows without annotations\n"
    "  are left out. The name's ending picks the format; SVG keeps the text as\n"
    "  text, in the DejaVu Sans family.\n"
    "  --all-channels: all eight traces, not only those the decoders read.\n"
    "  --all-rows: the rows without annotations in this capture too.\n"
    "  --hide-row: a row left out, named as its label shows it (\"I2C Bits\").\n"
    "  --width: the picture's width, 400..8000 (1200).\n"
    "  --names: the traces' labels, i2c (SCL, SDA), lcd (E, RS, RW, D4..D7) or a\n"
    "  list such as TX,RX for CH0, CH1, ...; CH0..CH7 otherwise.\n";

// Upper and lower case match, so "OUT.PNG" is accepted. The size test must come first: the
// subtraction is unsigned and would wrap for a text shorter than the suffix.
bool EndsWith(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return SameWord(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// What the options ask for, as the table takes them.
struct TPictureSettings {
  std::string output;
  // Empty means the option was not given, and the values stored in the capture stay.
  std::optional<std::pair<int, int>> range, cursors;
  int width = view::kPictureWidth;
  ruva::analyzer::files::TChannelNames names;
  std::vector<ruva::analyzer::srd::TStack> stacks;
};

// A check and not a take, so it runs without --names too; ChannelNamesOfOption then gets "" and
// its result still fills p.names.
std::optional<std::string> TakeNames(const TParsedArgs& a, TPictureSettings& p) {
  return Into(ChannelNamesOfOption(a.Last("names").value_or("")), p.names);
}

// Gets the whole command line because -P may be repeated, while a take would see only its last
// value.
std::optional<std::string> TakeStacks(const TParsedArgs& a, TPictureSettings& p) {
  return Into(ParseDecoderStacks(a), p.stacks);
}

// TakeOptions runs the rows from top to bottom, so their order decides which of two faults is
// reported. Only the output row has a text for a missing option, which makes -o required. Rows
// with just a name make the option known to the parser; RunPicture reads those it needs from the
// parsed arguments.
constexpr TOption<TPictureSettings> kPictureOptions[] = {
    {"output", true,
     [](const std::string& v, TPictureSettings& p) {
       p.output = v;
       return EndsWith(v, ".png") || EndsWith(v, ".svg");
     },
     "picture needs -o OUT.png or -o OUT.svg", "picture needs -o OUT.png or -o OUT.svg"},
    {"view", true,
     [](const std::string& v, TPictureSettings& p) {
       p.range = ParseSamplePair(v);
       // Equal ends pass, giving a view of one sample; "5,2" is refused although both numbers can
       // be read.
       return p.range && p.range->first <= p.range->second;
     },
     "--view takes two sample numbers 0..2047, the first not above the second, as in --view "
     "0,2047"},
    {"cursors", true,
     [](const std::string& v, TPictureSettings& p) {
       return (p.cursors = ParseSamplePair(v)).has_value();
     },
     "--cursors takes two sample numbers 0..2047, as in --cursors 0,2047"},
    {"width", true,
     [](const std::string& v, TPictureSettings& p) {
       const auto pixels = IntegerIn(v, 400, 8000);
       // A refused value leaves the width as it was; the return value below is what ends the
       // command.
       p.width = pixels.value_or(p.width);
       return pixels.has_value();
     },
     "--width takes a number of pixels 400..8000"},
    {.name = "names", .takesValue = true, .check = TakeNames},
    // Only with -P does the decoder library start.
    {.name = "P", .takesValue = true, .check = TakeStacks},
    {"all-channels"},
    {"help"},
    {"all-rows"},
    {"hide-row", true}};

}  // namespace

int RunPicture(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kPictureOptions, kUsage, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.positional.size() != 1) return Refuse(err, "expected one capture file (see --help)");
  TPictureSettings p;
  if (const auto refusal = TakeOptions(a, kPictureOptions, p)) return Refuse(err, *refusal);

  auto loaded = LoadCaptureFile(a.positional[0]);
  if (auto* message = std::get_if<std::string>(&loaded)) return Refuse(err, *message, kExitFile);
  // A reference into loaded, which must outlive it. The changes below touch this state in memory,
  // not the capture file.
  ruva::analyzer::TAnalyzerState& s = std::get<TLoadedCapture>(loaded).state;
  if (p.range) {
    s.ViewFirst = static_cast<std::int16_t>(p.range->first);
    s.ViewLast = static_cast<std::int16_t>(p.range->second);
  }
  if (p.cursors) {
    // Unlike the view, the cursors are not checked for order: "2047,0" puts 2047 into Cursor1.
    s.Cursor1 = static_cast<std::int16_t>(p.cursors->first);
    s.Cursor2 = static_cast<std::int16_t>(p.cursors->second);
  }
  // Without -P the native analyzers' rows, as the window once showed them.
  const bool native = p.stacks.empty();
  // Both flags follow native, so a single -P turns them off together and leaves the rows to the
  // stacks given.
  auto built = ruva::analyzer::tracks::BuildTracks(ruva::analyzer::CaptureOf(s),
                                                   {native, native, p.stacks, {}});
  if (!built.error.empty()) return Refuse(err, built.error, kExitDecoder);
  const view::TAnnotationModel& model = built.model;
  view::TDecoderViewStyle style;
  style.allChannels = a.Has("all-channels");
  style.allRows = a.Has("all-rows");
  // Walks all options instead of calling Last, since each repeated --hide-row hides one more row.
  for (const auto& [name, value] : a.options)
    if (name == "hide-row") style.hiddenRows.push_back(value);
  style.channelNames.assign(p.names.begin(), p.names.end());
  // The SVG text is wrapped so that both branches have the same type. The table let only .png and
  // .svg through, so a name that is not .svg means PNG here.
  const ruva::TResult<std::string> bytes =
      EndsWith(p.output, ".svg")
          ? ruva::TResult<std::string>(view::DecoderViewSvg(s, model, style, p.width))
          : view::DecoderViewPng(s, model, style, p.width);
  // The rendering error is given the output name here, while WriteWholeFile's message is passed on
  // as it is.
  if (!bytes) return Refuse(err, p.output + ": " + bytes.Error(), kExitFile);
  if (const auto failure = WriteWholeFile(p.output, bytes.Value()))
    return Refuse(err, *failure, kExitFile);
  return kExitOk;
}

}  // namespace ruva::cli
