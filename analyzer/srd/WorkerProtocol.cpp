/*
 * Turns the questions, answers and decode results of the two processes into length-prefixed frames
 * and back. TWriter appends fields to one string whose length bytes are filled in last by Frame();
 * TFrameBuffer cuts arriving bytes into kind and payload, and TReader takes a payload apart from
 * the front. Fields carry no tags, so a read method must take them in exactly the order and width
 * in which the write method of the same name put them. Read errors are latched rather than
 * returned: the values turn to zeros and empty texts, and only Failed() tells.
 */
#include "analyzer/srd/WorkerProtocol.h"

#include <cstring>

namespace ruva::analyzer::srd::protocol {

TWriter::TWriter(TKind kind) {
  // Four bytes are held for the length, so the kind sits at index 4 and the fields follow it.
  m_frame.assign(4, '\0');
  m_frame.push_back(static_cast<char>(kind));
}

TWriter& TWriter::U8(std::uint8_t v) {
  m_frame.push_back(static_cast<char>(v));
  return *this;
}

TWriter& TWriter::U32(std::uint32_t v) {
  // Lowest byte first by shifting, which gives the same bytes on a machine of either byte order:
  // 0x0102 goes out as 02 01 00 00.
  for (int i = 0; i < 4; ++i) m_frame.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

TWriter& TWriter::I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }

TWriter& TWriter::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) m_frame.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

TWriter& TWriter::Text(std::string_view v) {
  U32(static_cast<std::uint32_t>(v.size()));
  m_frame.append(v);
  return *this;
}

// No length is written, so this must be the last field of a frame; the reader takes whatever is
// left with Rest().
TWriter& TWriter::Bytes(std::span<const std::uint8_t> v) {
  m_frame.append(reinterpret_cast<const char*>(v.data()), v.size());
  return *this;
}

TWriter& TWriter::Value(const TOptionValue& v) {
  // The variant's index is the type byte on the wire, so the order of TOptionValue's alternatives
  // must agree with the cases of TReader::Value().
  U8(static_cast<std::uint8_t>(v.index()));
  if (const auto* i = std::get_if<std::int64_t>(&v)) return U64(static_cast<std::uint64_t>(*i));
  if (const auto* d = std::get_if<double>(&v)) {
    std::uint64_t bits;
    // Copies the bit pattern; a cast to an integer would convert the number and lose its fraction.
    std::memcpy(&bits, d, sizeof bits);
    return U64(bits);
  }
  return Text(std::get<std::string>(v));
}

TWriter& TWriter::Info(const TDecoderInfo& d) {
  Text(d.id).Text(d.name).Text(d.longname).Text(d.desc);
  for (const auto* list : {&d.inputs, &d.outputs}) {
    U32(static_cast<std::uint32_t>(list->size()));
    for (const std::string& s : *list) Text(s);
  }
  for (const auto* list : {&d.channels, &d.optionalChannels}) {
    U32(static_cast<std::uint32_t>(list->size()));
    for (const TChannelInfo& c : *list) Text(c.id).Text(c.name).Text(c.desc);
  }
  U32(static_cast<std::uint32_t>(d.options.size()));
  for (const TOptionInfo& o : d.options) {
    Text(o.id).Text(o.desc).Value(o.def).U32(static_cast<std::uint32_t>(o.values.size()));
    for (const TOptionValue& v : o.values) Value(v);
  }
  U32(static_cast<std::uint32_t>(d.annotations.size()));
  for (const TAnnotationClassInfo& c : d.annotations) Text(c.id).Text(c.desc);
  U32(static_cast<std::uint32_t>(d.rows.size()));
  for (const TAnnotationRowInfo& r : d.rows) {
    Text(r.id).Text(r.desc).U32(static_cast<std::uint32_t>(r.classes.size()));
    for (int c : r.classes) I32(c);
  }
  return *this;
}

TWriter& TWriter::Stacks(std::span<const TStack> stacks) {
  U32(static_cast<std::uint32_t>(stacks.size()));
  for (const TStack& stack : stacks) {
    U32(static_cast<std::uint32_t>(stack.size()));
    for (const TDecoderSetup& s : stack) {
      Text(s.id).U32(static_cast<std::uint32_t>(s.options.size()));
      for (const auto& [key, value] : s.options) Text(key).Value(value);
      U32(static_cast<std::uint32_t>(s.channels.size()));
      for (const auto& [channel, index] : s.channels) Text(channel).I32(index);
      U32(static_cast<std::uint32_t>(s.initialPins.size()));
      for (const auto& [channel, level] : s.initialPins) Text(channel).I32(level);
    }
  }
  return *this;
}

TWriter& TWriter::Annotation(const TAnnotation& a) {
  U64(a.start).U64(a.end).Text(a.instance).Text(a.decoder).I32(a.annotationClass).I32(a.row);
  U32(static_cast<std::uint32_t>(a.texts.size()));
  for (const std::string& t : a.texts) Text(t);
  return *this;
}

TWriter& TWriter::Binary(const TBinaryChunk& b) {
  U64(b.start).U64(b.end).Text(b.instance).Text(b.decoder).I32(b.binaryClass);
  return Bytes(b.bytes);
}

TWriter& TWriter::Instances(const TInstanceIds& ids) {
  U32(static_cast<std::uint32_t>(ids.size()));
  for (const auto& stack : ids) {
    U32(static_cast<std::uint32_t>(stack.size()));
    for (const std::string& id : stack) Text(id);
  }
  return *this;
}

// The length counts the kind byte but not itself: a kError frame with a text of 3 bytes holds 1 +
// 4 + 3, so n is 8 and the string is 12 bytes long. The same four bytes are overwritten each time,
// so calling it again is harmless. The reference points into the writer and lasts no longer than
// it.
const std::string& TWriter::Frame() {
  const auto n = static_cast<std::uint32_t>(m_frame.size() - 4);
  for (int i = 0; i < 4; ++i)
    m_frame[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return m_frame;
}

// Every read ends here. A request for more than is left consumes nothing and sets m_failed, after
// which each later request gets an empty view, even one that would have fitted. The view points
// into the caller's payload, which must outlive it.
std::string_view TReader::Take(std::size_t n) {
  if (m_failed || m_rest.size() < n) {
    m_failed = true;
    return {};
  }
  const std::string_view out = m_rest.substr(0, n);
  m_rest.remove_prefix(n);
  return out;
}

std::uint8_t TReader::U8() {
  const std::string_view b = Take(1);
  return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint32_t TReader::U32() {
  const std::string_view b = Take(4);
  std::uint32_t v = 0;
  // After a failure b is empty, so the loop does not run and v stays 0. The cast to uint8_t keeps
  // a byte of 0x80 or more from being sign-extended into the higher bytes.
  for (std::size_t i = 0; i < b.size(); ++i)
    v |= std::uint32_t{static_cast<std::uint8_t>(b[i])} << (8 * i);
  return v;
}

std::int32_t TReader::I32() { return static_cast<std::int32_t>(U32()); }

std::uint64_t TReader::U64() {
  const std::string_view b = Take(8);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < b.size(); ++i)
    v |= std::uint64_t{static_cast<std::uint8_t>(b[i])} << (8 * i);
  return v;
}

std::string TReader::Text() { return std::string(Take(U32())); }

// The span borrows the payload's memory; Binary() copies it out for that reason.
std::span<const std::uint8_t> TReader::Rest() {
  const std::string_view b = Take(m_rest.size());
  return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
}

// Guards the loops below against a count that would make them build millions of empty items. With
// 20 bytes left and items of at least 8, a count of 3 is refused because 20 / 8 is 2. A refused
// count returns 0, so the caller's loop is skipped. `least` must not be 0.
std::uint32_t TReader::Count(std::size_t least) {
  const std::uint32_t n = U32();
  if (n > m_rest.size() / least) {
    m_failed = true;
    return 0;
  }
  return n;
}

TOptionValue TReader::Value() {
  // After a failure U8() gives 0, so the result is the integer 0.
  switch (U8()) {
    case 0:
      return static_cast<std::int64_t>(U64());
    case 1: {
      const std::uint64_t bits = U64();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 2:
      return Text();
    default:
      m_failed = true;
      return std::int64_t{0};
  }
}

TDecoderInfo TReader::Info() {
  TDecoderInfo d;
  d.id = Text();
  d.name = Text();
  d.longname = Text();
  d.desc = Text();
  for (auto* list : {&d.inputs, &d.outputs})
    for (std::uint32_t n = Count(4); n > 0; --n) list->push_back(Text());
  // Three texts, each at least its 4-byte length, make 12.
  for (auto* list : {&d.channels, &d.optionalChannels})
    for (std::uint32_t n = Count(12); n > 0; --n) {
      TChannelInfo c;
      c.id = Text();
      c.name = Text();
      c.desc = Text();
      list->push_back(std::move(c));
    }
  for (std::uint32_t n = Count(13); n > 0; --n) {
    TOptionInfo o;
    o.id = Text();
    o.desc = Text();
    o.def = Value();
    // The shortest value is 5 bytes: the type byte and the length of an empty text.
    for (std::uint32_t k = Count(5); k > 0; --k) o.values.push_back(Value());
    d.options.push_back(std::move(o));
  }
  for (std::uint32_t n = Count(8); n > 0; --n) {
    TAnnotationClassInfo c;
    c.id = Text();
    c.desc = Text();
    d.annotations.push_back(std::move(c));
  }
  for (std::uint32_t n = Count(12); n > 0; --n) {
    TAnnotationRowInfo r;
    r.id = Text();
    r.desc = Text();
    for (std::uint32_t k = Count(4); k > 0; --k) r.classes.push_back(I32());
    d.rows.push_back(std::move(r));
  }
  return d;
}

std::vector<TStack> TReader::Stacks() {
  std::vector<TStack> stacks;
  for (std::uint32_t n = Count(4); n > 0; --n) {
    TStack& stack = stacks.emplace_back();
    // An empty setup still takes 16 bytes: the length of its id and three list counts.
    for (std::uint32_t k = Count(16); k > 0; --k) {
      TDecoderSetup s;
      s.id = Text();
      for (std::uint32_t i = Count(9); i > 0; --i) {
        // Read in a statement of its own, since the order in which function arguments are
        // evaluated is unspecified and the value could otherwise be read before its key.
        std::string key = Text();
        s.options.emplace_back(std::move(key), Value());
      }
      for (std::uint32_t i = Count(8); i > 0; --i) {
        std::string channel = Text();
        s.channels.emplace_back(std::move(channel), I32());
      }
      for (std::uint32_t i = Count(8); i > 0; --i) {
        std::string channel = Text();
        s.initialPins.emplace_back(std::move(channel), I32());
      }
      stack.push_back(std::move(s));
    }
  }
  return stacks;
}

TAnnotation TReader::Annotation() {
  TAnnotation a;
  a.start = U64();
  a.end = U64();
  a.instance = Text();
  a.decoder = Text();
  a.annotationClass = I32();
  a.row = I32();
  for (std::uint32_t n = Count(4); n > 0; --n) a.texts.push_back(Text());
  return a;
}

TBinaryChunk TReader::Binary() {
  TBinaryChunk b;
  b.start = U64();
  b.end = U64();
  b.instance = Text();
  b.decoder = Text();
  b.binaryClass = I32();
  const auto bytes = Rest();
  b.bytes.assign(bytes.begin(), bytes.end());
  return b;
}

TInstanceIds TReader::Instances() {
  TInstanceIds ids;
  for (std::uint32_t n = Count(4); n > 0; --n) {
    auto& stack = ids.emplace_back();
    for (std::uint32_t k = Count(4); k > 0; --k) stack.push_back(Text());
  }
  return ids;
}

// Gives one frame per call, so a caller repeats it until it returns nothing, then tells waiting
// from failure by Bad(). Once m_bad is set the buffer stays unusable, as there is no way to find
// where the next frame starts.
std::optional<TFrame> TFrameBuffer::Take() {
  if (m_bad) return std::nullopt;
  const std::size_t have = m_bytes.size() - m_at;
  // The shortest frame is a length and a kind byte.
  if (have < 5) return std::nullopt;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i)
    n |= std::uint32_t{static_cast<std::uint8_t>(m_bytes[m_at + i])} << (8 * i);
  // A length of 0 would leave no room for the kind. Checking before the whole frame has arrived
  // avoids buffering up to a length that is refused anyway.
  if (n == 0 || n > kMaxFrame) {
    m_bad = true;
    return std::nullopt;
  }
  if (have < 4 + std::size_t{n}) return std::nullopt;
  TFrame f;
  // The kind is not checked against the enumerators, so the caller must expect values outside
  // them.
  f.kind = static_cast<TKind>(static_cast<std::uint8_t>(m_bytes[m_at + 4]));
  f.payload.assign(m_bytes, m_at + 5, n - 1);
  // For a length of 9 the payload is 8 bytes and m_at moves on by 13.
  m_at += 4 + std::size_t{n};
  // Drop what was read once it is most of the buffer.
  if (m_at > 65536 && m_at * 2 > m_bytes.size()) {
    // Erasing only when more than half is read means fewer bytes are moved than dropped, which
    // keeps many small frames cheap.
    m_bytes.erase(0, m_at);
    m_at = 0;
  }
  return f;
}

}  // namespace ruva::analyzer::srd::protocol
