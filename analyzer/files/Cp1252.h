#pragma once
// Windows code page 1252, the character set of the texts in a capture file
// (the remark and the trigger field's text), and UTF-8, the text everywhere
// else. Qt-free.
//
// The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) read as the control characters of the same number, as Windows reads
// them, so that a remark survives a load and a save byte for byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace ruva::analyzer::files {

// The character of one code page byte.
char32_t Cp1252Char(unsigned char byte);
// The byte of a character, or '?' for one that the code page does not hold.
unsigned char Cp1252Byte(char32_t c);

// Code page bytes as UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 as code page bytes, one per character; a character outside the code
// page, and every byte of malformed UTF-8, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// A remark typed as UTF-8 (LF, CR LF or CR between lines) as the record holds
// it: code page 1252, CR LF between lines. Its size is the count of characters
// that the record's capacity limits, line ends counting two.
std::string RemarkOfUtf8(std::string_view utf8);

}  // namespace ruva::analyzer::files
