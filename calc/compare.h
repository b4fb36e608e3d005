#pragma once

// Comparisons with thresholds, standard values and whole numbers at
// kCompareDigits significant digits (calc/checks.h), as the design checks
// make them, on the stack: the ring picker designs every stock ring for each
// design, and nothing there may allocate.
namespace voltrane {

// The value rounded to kCompareDigits significant digits (the nearest double
// to that decimal); zero, infinities and NaN as they are.
double roundedForCompare(double value);

// Whether a value is so far from a limit that rounding it cannot change how
// it compares with it (which then needs no rounding).
bool decidedUnrounded(double value, double limit);

// value > limit, value < limit, value ≥ limit with the value so rounded
// (the limit as given).
inline bool above(double value, double limit)
{
    return decidedUnrounded(value, limit) ? value > limit : roundedForCompare(value) > limit;
}
inline bool below(double value, double limit)
{
    return decidedUnrounded(value, limit) ? value < limit : roundedForCompare(value) < limit;
}
inline bool atLeast(double value, double limit)
{
    return decidedUnrounded(value, limit) ? value >= limit : roundedForCompare(value) >= limit;
}

// The whole number at or above / at or below a value so rounded:
// 9,000000000000002 is 9, 33,99999999999999 is 34.
double wholeUp(double value);
double wholeDown(double value);

// The R20 nominal diameter of round copper winding wire at or above a
// positive diameter (m), as r20AtOrAbove (calc/checks.h) gives it.
double r20Up(double diameter);

}  // namespace voltrane
