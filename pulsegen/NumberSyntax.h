#pragma once
// The number syntax of the pulse generator's fields. Bad text is a value
// (nullopt), never an exception.
//
// Value fields: optional leading blanks, an optional sign, digits with at most
// one decimal point (a point, never a comma; at least one digit or the point),
// an optional exponent ("E"/"e", optional sign, at least one digit); nothing
// may follow, not even blanks. "2." is 2, "." is 0; "", "-" and "1E" are not
// numbers. A magnitude beyond long double reads as an infinity, one below it
// as 0: both are numbers that no limit accepts or that have no count.
//
// Burst count: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits; nothing may follow. Decimal values must fit
// 32 bits signed; hex takes a value up to $FFFFFFFF (any number of leading
// zeros) as a 32-bit two's complement pattern ("$FFFFFFFF" is -1).

#include <cstdint>
#include <optional>
#include <string_view>

#include "pulsegen/Real48.h"

namespace ruva::pulsegen {

std::optional<TReal> ParseValueText(std::string_view text);
std::optional<std::int32_t> ParseCountText(std::string_view text);

}  // namespace ruva::pulsegen
