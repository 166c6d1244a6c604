#include "cli/PictureCommand.h"

#include <ostream>

#include "analyzer/srd/SigrokTracks.h"
#include "analyzer/view/NativeTracks.h"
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
    {"output", true},        {"view", true},  {"cursors", true}, {"P", true},
    {"all-channels", false}, {"width", true}, {"names", true},   {"help", false}};

constexpr const char* kUsage =
    "usage: ruva-cli picture FILE.DAT -o OUT.png|OUT.svg [--view A,B] [--cursors A,B]\n"
    "                        [-P DECODER[:key=value...][,STACKED...]]... [--all-channels]\n"
    "                        [--width PIXELS] [--names NAMES]\n"
    "  The decoder view of the capture: the traces of samples A..B (the file's\n"
    "  view by default) with the cursors and the trigger mark, and under them\n"
    "  the rows of the I2C and LCD analyzers, as Analyze > Decoder View shows\n"
    "  them, or with -P those of the protocol decoders given, in the syntax of\n"
    "  ruva-cli decode (one stack each -P). The name's ending picks the format;\n"
    "  SVG keeps the text as text.\n"
    "  --all-channels: all eight traces, not only those the decoders read.\n"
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
  if (auto* message = std::get_if<std::string>(&stacksOr)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  const auto& stacks = std::get<std::vector<ruva::analyzer::srd::TStack>>(stacksOr);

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
  view::TAnnotationModel model;
  if (stacks.empty()) {
    model = {view::I2cTrack(s), view::LcdTrack(s)};
  } else {
    auto decoded = ruva::analyzer::srd::SigrokTracks(s, stacks);
    if (!decoded.error.empty()) {
      err << "ruva-cli: " << decoded.error << "\n";
      return kExitDecoder;
    }
    model = std::move(decoded.tracks);
  }
  const view::TDecoderViewStyle style{1, a.Has("all-channels"),
                                      &std::get<ruva::analyzer::files::TChannelNames>(names)};
  const std::string bytes = EndsWith(*output, ".svg")
                                ? view::DecoderViewSvg(s, model, style, width)
                                : view::DecoderViewPng(s, model, style, width);
  if (const auto failure = WriteWholeFile(*output, bytes)) {
    err << "ruva-cli: " << *failure << "\n";
    return kExitFile;
  }
  return kExitOk;
}

}  // namespace ruva::cli
