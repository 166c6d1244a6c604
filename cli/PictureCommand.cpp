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

constexpr TOptionSpec kPictureOptions[] = {
    {"output", true}, {"view", true},          {"cursors", true},
    {"P", true},      {"all-channels", false}, {"width", true},
    {"help", false},  {"all-rows", false},     {"hide-row", true},
    {"names", true}};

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

bool EndsWith(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return SameWord(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

}  // namespace

int RunPicture(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kPictureOptions, kUsage, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.positional.size() != 1) {
    err << "ruva-cli: expected one capture file (see --help)\n";
    return kExitUsage;
  }
  const auto output = a.Last("output");
  if (!output || !(EndsWith(*output, ".png") || EndsWith(*output, ".svg"))) {
    err << "ruva-cli: picture needs -o OUT.png or -o OUT.svg\n";
    return kExitUsage;
  }
  std::optional<std::pair<int, int>> range, cursors;
  if (const auto v = a.Last("view")) {
    range = ParseSamplePair(*v);
    if (!range || range->first > range->second) {
      err << "ruva-cli: --view takes two sample numbers 0..2047, the first not above the second, "
             "as in --view 0,2047\n";
      return kExitUsage;
    }
  }
  if (const auto c = a.Last("cursors")) {
    cursors = ParseSamplePair(*c);
    if (!cursors) {
      err << "ruva-cli: --cursors takes two sample numbers 0..2047, as in --cursors 0,2047\n";
      return kExitUsage;
    }
  }
  int width = view::kPictureWidth;
  if (const auto w = a.Last("width")) {
    const auto pixels = IntegerIn(*w, 400, 8000);
    if (!pixels) {
      err << "ruva-cli: --width takes a number of pixels 400..8000\n";
      return kExitUsage;
    }
    width = *pixels;
  }
  auto names = ChannelNamesOfOption(a.Last("names").value_or(""));
  if (auto* message = std::get_if<std::string>(&names)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  // Only with -P does the decoder library start.
  auto stacksOr = ParseDecoderStacks(a);
  if (!stacksOr) {
    err << "ruva-cli: " << stacksOr.Error() << "\n";
    return kExitUsage;
  }
  const auto& stacks = stacksOr.Value();

  auto loaded = LoadCaptureFile(a.positional[0]);
  if (auto* message = std::get_if<std::string>(&loaded)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitFile;
  }
  ruva::analyzer::TAnalyzerState& s = std::get<TLoadedCapture>(loaded).state;
  if (range) {
    s.ViewFirst = static_cast<std::int16_t>(range->first);
    s.ViewLast = static_cast<std::int16_t>(range->second);
  }
  if (cursors) {
    s.Cursor1 = static_cast<std::int16_t>(cursors->first);
    s.Cursor2 = static_cast<std::int16_t>(cursors->second);
  }
  // Without -P the native analyzers' rows, as the window once showed them.
  const bool native = stacks.empty();
  auto built =
      ruva::analyzer::tracks::BuildTracks(ruva::analyzer::CaptureOf(s), {native, native, stacks});
  if (!built.error.empty()) {
    err << "ruva-cli: " << built.error << "\n";
    return kExitDecoder;
  }
  const view::TAnnotationModel& model = built.model;
  view::TDecoderViewStyle style;
  style.allChannels = a.Has("all-channels");
  style.allRows = a.Has("all-rows");
  for (const auto& [name, value] : a.options)
    if (name == "hide-row") style.hiddenRows.push_back(value);
  const auto& given = std::get<ruva::analyzer::files::TChannelNames>(names);
  style.channelNames.assign(given.begin(), given.end());
  const ruva::TResult<std::string> bytes =
      EndsWith(*output, ".svg")
          ? ruva::TResult<std::string>(view::DecoderViewSvg(s, model, style, width))
          : view::DecoderViewPng(s, model, style, width);
  if (!bytes) {
    err << "ruva-cli: " << *output << ": " << bytes.Error() << "\n";
    return kExitFile;
  }
  if (const auto failure = WriteWholeFile(*output, bytes.Value())) {
    err << "ruva-cli: " << *failure << "\n";
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace ruva::cli
