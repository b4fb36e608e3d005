#pragma once

#include <limits>

namespace voltrane {

// The precision at which one formula is evaluated before its result is stored
// as a double. On x86 `long double` is the 80-bit extended format, whose
// exponent range lets no product of stored doubles overflow and whose 64-bit
// mantissa keeps the last displayed digit exact. Where `long double` is only
// a double (MSVC, Apple silicon) the same code runs at double precision: every
// intermediate is still checked, so an overflow there is reported, never shown.
// VOLTRANE_WIDE_IS_DOUBLE forces that fallback so it can be tested here too.
#ifdef VOLTRANE_WIDE_IS_DOUBLE
using Wide = double;
#else
using Wide = long double;
#endif

constexpr bool kWideIsWiderThanDouble =
    std::numeric_limits<Wide>::max_exponent > std::numeric_limits<double>::max_exponent;

}  // namespace voltrane
