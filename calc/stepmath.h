#pragma once

#include "calc/wide.h"

// Arithmetic of one calculation step. Every operation that would produce an
// infinity or a NaN throws the CalcError of its cause instead, so no result
// shown to the user is ever anything but a finite number, whatever the
// platform's floating-point exception masks are.
namespace voltrane::stepmath {

// The value itself when it is finite; an infinity fails with "overflow", a
// NaN with "invalid operation".
Wide checked(Wide value);
// a / b: b == 0 fails with "division by zero", or "invalid operation" when a is 0 too.
Wide div(Wide a, Wide b);
Wide mul(Wide a, Wide b);
Wide add(Wide a, Wide b);
Wide sub(Wide a, Wide b);
// Square root; a negative argument is an invalid operation (-0 is not negative).
Wide sqrt(Wide a);
// Natural logarithm; ln 0 is a division by zero, ln of a negative invalid.
Wide ln(Wide a);
// Stores a wide value as a double; a value that would round to an infinity
// fails with "overflow". Values too small for a normal double proceed.
double store(Wide value);

}  // namespace voltrane::stepmath
