/*
 * Computes each step in the wide format and turns a non-finite outcome into the error of its
 * cause. The arithmetic ends in checked(), while div, sqrt and ln test their operands first, where
 * the result alone would hide the cause.
 */
#include "calc/stepmath.h"

#include "calc/calcerror.h"

#include <cmath>

namespace voltrane::stepmath {

Wide checked(Wide r)
{
    if (std::isinf(r))
        throw CalcError::overflow();
    if (std::isnan(r))
        throw CalcError::invalidOperation();
    return r;
}

Wide div(Wide a, Wide b)
{
    // Tested before dividing: 1 / 0 gives an infinity, which checked() would report as an
    // overflow.
    if (b == 0)
        throw a == 0 ? CalcError::invalidOperation() : CalcError::divisionByZero();
    return checked(a / b);
}

Wide mul(Wide a, Wide b) { return checked(a * b); }
Wide add(Wide a, Wide b) { return checked(a + b); }
Wide sub(Wide a, Wide b) { return checked(a - b); }

Wide sqrt(Wide a)
{
    if (a < 0)
        throw CalcError::invalidOperation();
    return std::sqrt(a);
}

Wide ln(Wide a)
{
    if (a == 0)
        throw CalcError::divisionByZero();
    if (a < 0)
        throw CalcError::invalidOperation();
    return std::log(a);
}

double store(Wide value)
{
    if constexpr (kWideIsWiderThanDouble) {
        // Halfway between DBL_MAX (2^1024 - 2^971) and 2^1024: from here on the
        // conversion rounds to an infinity (the tie goes to the even 2^1024).
        static const Wide roundsToInfinity = std::ldexp(Wide(1), 1024) - std::ldexp(Wide(1), 970);
        // Compared while still wide, before the narrowing cast: DBL_MAX itself passes, 2^1024 -
        // 2^970 throws.
        if (std::fabs(checked(value)) >= roundsToInfinity)
            throw CalcError::overflow();
    } else {
        checked(value);
    }
    return static_cast<double>(value);
}

}  // namespace voltrane::stepmath
