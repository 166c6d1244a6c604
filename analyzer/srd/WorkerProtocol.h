#pragma once
// What the program and its decode worker (ruva-decoder) say to each other
// over one socket pair, in both directions the same frame:
//
//   u32 length (of what follows) | u8 kind | payload
//
// Numbers are little-endian (u8, i32, u32, u64; f64 as its bits in a u64),
// a text is u32 length + bytes, a list is u32 count + items, an option value
// is u8 type (0 integer, 1 number, 2 text) + the value.
//
// The program asks, the worker answers; one question at a time:
//   kCatalogue                 -> kInfos (u32 count, infos) | kError (text)
//   kDescribe  (text id)       -> kInfos (one info)         | kError (text)
//   kDecode    (stacks, u8 unitSize, u8 hasRate, u64 rate, u64 firstSample,
//               u8 binary) then kChunk (raw samples)... and kEnd;
//              the worker answers with kAnnotation and kBinary frames as the
//              decoders give them, then kResult (text error, instances).
//              kResult may come before kEnd (a stack the library refuses, a
//              decoder that ends early): the program then stops sending
//              chunks and sends kEnd, which the worker waits for.
// A stack is a list of setups: text id, list of (text key, value), list of
// (text channel, u32 index), list of (text channel, u8 level).
// An info is the TDecoderInfo fields in their order.
//
// A frame of more than kMaxFrame bytes is a fault of the peer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/srd/SigrokDecode.h"

namespace ruva::analyzer::srd::protocol {

enum TKind : std::uint8_t {
  kCatalogue = 'C',
  kDescribe = 'D',
  kDecode = 'S',
  kChunk = 'K',
  kEnd = 'Z',
  kInfos = 'i',
  kError = 'e',
  kAnnotation = 'a',
  kBinary = 'b',
  kResult = 'r',
};

inline constexpr std::uint32_t kMaxFrame = 64u << 20;

// Builds one frame.
class TWriter {
 public:
  explicit TWriter(TKind kind);
  TWriter& U8(std::uint8_t v);
  TWriter& I32(std::int32_t v);
  TWriter& U32(std::uint32_t v);
  TWriter& U64(std::uint64_t v);
  TWriter& Text(std::string_view v);
  TWriter& Bytes(std::span<const std::uint8_t> v);  // raw, to the end of the frame
  TWriter& Value(const TOptionValue& v);
  TWriter& Info(const TDecoderInfo& d);
  TWriter& Stacks(std::span<const TStack> stacks);
  TWriter& Annotation(const TAnnotation& a);
  TWriter& Binary(const TBinaryChunk& b);
  TWriter& Instances(const TInstanceIds& ids);
  // The frame with its length filled in.
  const std::string& Frame();

 private:
  std::string m_frame;
};

struct TFrame {
  TKind kind{};
  std::string payload;
};

// Reads one frame's payload; a short or malformed payload sets Failed()
// and reads zeros from there on.
class TReader {
 public:
  explicit TReader(std::string_view payload) : m_rest(payload) {}
  bool Failed() const { return m_failed; }
  bool AtEnd() const { return m_rest.empty(); }
  std::uint8_t U8();
  std::int32_t I32();
  std::uint32_t U32();
  std::uint64_t U64();
  std::string Text();
  std::span<const std::uint8_t> Rest();
  TOptionValue Value();
  TDecoderInfo Info();
  std::vector<TStack> Stacks();
  TAnnotation Annotation();
  TBinaryChunk Binary();
  TInstanceIds Instances();

 private:
  std::string_view Take(std::size_t n);
  // A count of items each at least `least` bytes long, refused when the
  // payload cannot hold them.
  std::uint32_t Count(std::size_t least);
  std::string_view m_rest;
  bool m_failed = false;
};

// Bytes as they arrive, cut into frames.
class TFrameBuffer {
 public:
  void Append(const char* data, std::size_t n) { m_bytes.append(data, n); }
  // The next whole frame, none until one is there. A frame longer than
  // kMaxFrame sets Bad() and gives nothing more.
  std::optional<TFrame> Take();
  bool Bad() const { return m_bad; }

 private:
  std::string m_bytes;
  std::size_t m_at = 0;
  bool m_bad = false;
};

}  // namespace ruva::analyzer::srd::protocol
