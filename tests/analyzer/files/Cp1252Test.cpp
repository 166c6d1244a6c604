// Code page 1252 against UTF-8: the capture file's texts.

#include <gtest/gtest.h>

#include "analyzer/files/Cp1252.h"

namespace ruva::analyzer::files {
namespace {

TEST(Cp1252, EveryByteReadsAsOneCharacterAndWritesBackAsItself) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  // The row 0x80..0x9F holds the typographic characters, not controls.
  EXPECT_EQ(Cp1252ToUtf8("\x80\x84\x93\x94\x96\x97\x99\x8A\x9F"),
            "\u20AC\u201E\u201C\u201D\u2013\u2014\u2122\u0160\u0178");
  EXPECT_EQ(Cp1252ToUtf8("\xE4\xFF"), "\u00E4\u00FF");  // the Latin-1 half
}

TEST(Cp1252, WhatTheCodePageLacksBecomesAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  for (const Case& c : {
           Case{"\u4E2D\u6587", "??"},   // CJK
           Case{"\U0001F600!", "?!"},    // beyond the BMP: one character
           Case{"\u0080", "?"},          // a C1 control that 0x80 does not mean
           Case{"a\xC3", "a?"},          // a cut sequence
           Case{"\xE2\x82", "??"},       // cut after two bytes
           Case{"\xC0\xAF", "??"},       // overlong
           Case{"\xED\xA0\x80", "???"},  // a surrogate
           Case{"\x80x", "?x"},          // a stray continuation byte
           Case{"\u00E9t\u00E9 \u20AC", "\xE9t\xE9 \x80"},
       })
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp1252, ARemarkGetsCrLfBetweenLinesAndOneByteACharacter) {
  EXPECT_EQ(RemarkOfUtf8("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(RemarkOfUtf8("\u20AC\u20AC\u20AC").size(), 3u);
  EXPECT_EQ(RemarkOfUtf8(""), "");
}

}  // namespace
}  // namespace ruva::analyzer::files
