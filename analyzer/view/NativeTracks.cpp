/*
 * Turns what the I2C and LCD decoders find into tracks of annotation boxes, and gives boxes their
 * colours and a common time order. Both track functions decode the whole buffer, not just the
 * visible part, and pass sample ranges through Box, which bounds them. A box carries a class
 * number, which ClassColour maps to a colour, and several texts of different length, so that a
 * view can choose one that fits.
 */
#include "analyzer/view/NativeTracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/decoders/NativeWiring.h"
#include "analyzer/decoders/ReportText.h"
#include "analyzer/view/ViewMath.h"

namespace ruva::analyzer::view {

namespace {

std::string Hex2(unsigned v) { return {decoders::HexDigit(v >> 4), decoders::HexDigit(v)}; }

template <std::size_t N>
std::vector<int> Channels(const std::array<decoders::TWire, N>& wiring) {
  std::vector<int> channels;
  for (const decoders::TWire& w : wiring) channels.push_back(w.channel);
  return channels;
}

TAnnotation Box(int first, int last, int cls, std::vector<std::string> texts) {
  first = ClampSample(first);
  last = std::max(ClampSample(last), first);
  return {first, last, cls, std::move(texts)};
}

}  // namespace

TRgb ClassColour(int decoder, int annotationClass) {
  // Hues apart on the wheel, in the order a few decoders are told apart best.
  static constexpr double kHues[] = {210, 30, 120, 285, 0, 55, 175, 330};
  // Lightness per class, neighbours far apart, all readable under black text.
  static constexpr double kShades[] = {0.72, 0.58, 0.82, 0.64, 0.76, 0.54};
  // Wraps any index into the list, negative ones too: with eight hues, -1 gives -1 + 8 = 7, the
  // last entry.
  const auto pick = [](const auto& list, int i) {
    const int n = static_cast<int>(std::size(list));
    return list[((i % n) + n) % n];
  };
  // The class shifts the hue by 0, 8 or -8 degrees; adding 360 keeps the sum positive, so hue 0
  // with class 2 becomes 352. Shift and shade together repeat every six classes.
  const double h = std::fmod(
      pick(kHues, decoder) + 8.0 * pick(std::array{0, 1, -1}, annotationClass) + 360.0, 360.0);
  const double l = pick(kShades, annotationClass);
  const double sat = 0.62;
  // HSL to RGB.
  const double c = (1 - std::abs(2 * l - 1)) * sat;
  const double hp = h / 60;
  const double x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1)
    r = c, g = x;
  else if (hp < 2)
    r = x, g = c;
  else if (hp < 3)
    g = c, b = x;
  else if (hp < 4)
    g = x, b = c;
  else if (hp < 5)
    r = x, b = c;
  else
    r = c, b = x;
  // Lifts the three parts so that their lightness is l. Decoder 0 with class 0 has hue 210 and
  // lightness 0.72, which gives (139, 184, 228).
  const double m = l - c / 2;
  const auto byte = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
  return {byte(r), byte(g), byte(b)};
}

std::vector<TAnnotationRef> AllAnnotations(const TAnnotationModel& m) {
  std::vector<TAnnotationRef> all;
  for (int t = 0; t < static_cast<int>(m.size()); ++t)
    for (int r = 0; r < static_cast<int>(m[t].rows.size()); ++r)
      for (int i = 0; i < static_cast<int>(m[t].rows[r].boxes.size()); ++i)
        all.push_back({t, r, i});
  // Stable, so annotations that start on the same sample stay in track, row and box order.
  std::stable_sort(all.begin(), all.end(), [&](TAnnotationRef a, TAnnotationRef b) {
    return Get(m, a).start < Get(m, b).start;
  });
  return all;
}

TDecoderTrack I2cTrack(const TCapture& c) {
  using decoders::EI2cEvent;
  TDecoderTrack track{"I2C", Channels(decoders::kI2cWiring), {{"Bits", {}}, {"Frames", {}}}};
  // These references stay valid because track.rows is not resized afterwards.
  auto& bits = track.rows[0].boxes;
  auto& frames = track.rows[1].boxes;
  for (const decoders::TI2cEvent& e : decoders::DecodeI2c(c, kWholeBuffer)) {
    switch (e.kind) {
      case EI2cEvent::Start:
        frames.push_back(Box(e.span.first, e.span.last, 2, {"Start", "S"}));
        break;
      case EI2cEvent::Restart:
        frames.push_back(Box(e.span.first, e.span.last, 2, {"Restart", "Sr"}));
        break;
      case EI2cEvent::Stop:
        frames.push_back(Box(e.span.first, e.span.last, 3, {"Stop", "P"}));
        break;
      case EI2cEvent::Byte: {
        for (int k = 0; k < 8; ++k) {
          // The most significant bit comes first: e.bits[0] belongs to bit 7, and e.bits[8] below
          // to the acknowledge.
          const int bit = (e.value >> (7 - k)) & 1;
          bits.push_back(Box(e.bits[k].first, e.bits[k].last, bit, {std::to_string(bit)}));
        }
        bits.push_back(Box(e.bits[8].first, e.bits[8].last, e.nack ? 1 : 0,
                           {e.nack ? "NACK" : "ACK", e.nack ? "N" : "A"}));
        const std::string hex = Hex2(e.value);
        const bool address = e.frame == 0;
        const std::string dir = e.read ? "read" : "write";
        // For an address byte 0x50 with e.read false the texts are "Address write: 50", "AW: 50"
        // and "50". A NACK is added to the longest text alone; the box in the Bits row shows it as
        // well.
        const std::string longText = (address ? "Address " : "Data ") + dir + ": " + hex;
        const std::string shortText =
            std::string(address ? "A" : "D") + (e.read ? "R" : "W") + ": " + hex;
        // Class 6 gets the same colour as class 0, but class 0 is used in the Bits row and class 6
        // in Frames, so they do not meet in one row.
        const int cls = address ? 4 : (e.read ? 6 : 5);
        frames.push_back(Box(e.span.first, e.span.last, cls,
                             {e.nack ? longText + " NACK" : longText, shortText, hex}));
        break;
      }
    }
  }
  return track;
}

TDecoderTrack LcdTrack(const TCapture& c) {
  TDecoderTrack track{"LCD", Channels(decoders::kLcdWiring), {{"Nibbles", {}}, {"Bytes", {}}}};
  for (const decoders::TLcdStrobe& strobe : decoders::DecodeLcd(c, kWholeBuffer)) {
    const std::string nibble(1, decoders::HexDigit(strobe.nibble));
    const std::string reg = strobe.data ? "DATA" : "CTRL";
    // Nibble 4 written with strobe.data set reads "Write DATA 0x4", "WD 4" or "4".
    track.rows[0].boxes.push_back(
        Box(strobe.sample, strobe.last, strobe.data ? 1 : 0,
            {std::string(strobe.read ? "Read " : "Write ") + reg + " 0x" + nibble,
             std::string(strobe.read ? "R" : "W") + reg[0] + " " + nibble, nibble}));
    // A strobe with a negative byte value adds its nibble box but no byte box.
    if (strobe.byte < 0) continue;
    const auto byte = static_cast<unsigned>(strobe.byte);
    const std::string hex = Hex2(byte);
    std::vector<std::string> texts;
    // Only printable ASCII is quoted: 0x41 gives "Data 0x41 'A'", "'A'" and "41"; other values
    // would put control or non-ASCII bytes into the label.
    if (byte >= 32 && byte <= 126) {
      const std::string quoted = "'" + std::string(1, static_cast<char>(byte)) + "'";
      texts = {"Data 0x" + hex + " " + quoted, quoted, hex};
    } else {
      texts = {"Data 0x" + hex, hex};
    }
    // Spans from byteFirst to the end of the current strobe, so the byte box can cover more than
    // this strobe's nibble box.
    track.rows[1].boxes.push_back(Box(strobe.byteFirst, strobe.last, 2, std::move(texts)));
  }
  return track;
}

}  // namespace ruva::analyzer::view
