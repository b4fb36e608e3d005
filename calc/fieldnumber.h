#pragma once

#include "calc/wide.h"

#include <string>
#include <string_view>

namespace voltrane {

// Reading and writing the numbers of the edit fields. The decimal separator is
// always passed in: it is the user's locale setting, one Unicode character.

// Reads a field text with the field grammar:
//   [blanks] [+|-] digits [sep digits] [(E|e) [+|-] digits] [blanks]
// where blanks are U+0020 only, digit runs may be empty but the mantissa may
// not be wholly absent ("," alone is 0, "" and "-" are not numbers), and
// exponent digits are taken only while the exponent stays below 500. The
// whole text must match. The value is rounded correctly to the wide format on
// every platform. A rejected text, or a value beyond the 80-bit extended range
// (one that rounds past its largest value, about 1.18973e4932), throws the
// parse CalcError naming the whole text. Where the wide format is only a
// double, a value past the double range but inside the 80-bit one throws the
// overflow error, as storing it would on x86. Values below the wide format's
// smallest normal read as zero of their sign.
Wide parseFieldWide(std::u32string_view text, char32_t separator);

// parseFieldWide() stored as a double: a value past the double range fails
// with the overflow error, not the parse error.
double ParseFieldNumber(std::u32string_view text, char32_t separator);

// A result as the user sees it: fixed point with exactly three decimals, no
// grouping, "-" only when the shown value is not zero, at least one digit
// before the separator.
//
// The value is first rounded to 18 significant digits (ties to even), then
// that decimal string is rounded to three decimals with halves going away
// from zero, so 0.0625 shows as 0.063 and 0.0004999999999999999999 as 0.001.
//
// Where the 18-digit string reaches 10^18 there are no three meaningful
// decimals left, and the value is written in exponent form instead: four
// significant digits rounded the same way, "E", the exponent's sign and at
// least two digits, with the same separator: 1234567890123456789 shows as
// "1,235E+18" where the separator is the comma.
//
// An infinity or a NaN is never shown: it throws the CalcError of its cause.
std::u32string FormatResult(Wide value, char32_t separator);

// A value with `digits` significant digits (at least 1), rounded to nearest
// with ties to even on the exact binary value, in fixed point with the given
// separator and no grouping: 0.0625 with 4 digits is "0,06250", 929.66 is
// "929,7"; integer digits are never dropped (33333.3 is "33333"). From 10^15
// up and below 10^-15 it is written in exponent form, "1,235E+18",
// "2,500E-20". Zero is "0"; "-" only where a digit shown is not zero. For the
// figures the design checks add next to the results; a result itself is
// always FormatResult.
std::u32string FormatSignificant(double value, int digits, char32_t separator);

// A value's magnitude rounded to `digits` significant digits (at least
// 1; ties to even on the exact binary value) in scientific form: its digits
// "d.ddd" and its decimal exponent after the rounding, so 999,96 to four
// digits is "1.000" and 3. Zero is "0.000" and 0; an infinity "inf" and 0.
// The one place the checks' words, the standard values and the comparisons
// at a number of digits take a value's decimal exponent from.
struct Scientific {
    std::string mantissa;
    int exponent = 0;
};
Scientific RoundedScientific(double value, int digits);

}  // namespace voltrane
