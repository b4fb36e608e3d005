#pragma once

#include "calc/text.h"

#include <string>

// What the form layer's Russian words share: texts written as UTF-8
// literals, the no-break space between a number and its unit, and the form
// of a noun after a number.
namespace voltrane::form {

// A UTF-8 literal as the words' UTF-32.
inline std::u32string u(const char *utf8) { return fromUtf8(utf8); }

// Between a number and its unit, and a symbol and «=»: no line breaks there.
constexpr char32_t kNoBreak = U'\u00A0';

// The Russian form of a noun after a whole number: 1 виток, 3 витка,
// 5 витков; 21 кольцо, 12 колец.
const char *pluralOf(double n, const char *one, const char *few, const char *many);

}  // namespace voltrane::form
