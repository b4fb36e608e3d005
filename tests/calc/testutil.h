#pragma once

#include "calc/calcerror.h"
#include "calc/text.h"

#include <string>

namespace voltrane::test {

// Field texts in tests are written as UTF-8 literals.
inline std::u32string u32(const std::string &utf8) { return fromUtf8(utf8); }

}  // namespace voltrane::test
