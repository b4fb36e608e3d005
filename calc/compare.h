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

// The E12 value (1,0 1,2 1,5 1,8 2,2 2,7 3,3 3,9 4,7 5,6 6,8 8,2 × 10ⁿ,
// IEC 60063) at or above a positive value, and the one at or below it, the
// value so rounded; each the nearest double to its decimal (22e-7, not
// 2,2 × 10^-6), an infinity past the largest double.
double e12Up(double value);
double e12Down(double value);

// The R20 nominal diameter of round copper winding wire (1,00 1,12 1,25 1,40
// 1,60 1,80 2,00 2,24 2,50 2,80 3,15 3,55 4,00 4,50 5,00 5,60 6,30 7,10 8,00
// 9,00 × 10ⁿ mm, IEC 60317) at or above a positive diameter in metres, the
// diameter so rounded.
double r20Up(double diameter);

}  // namespace voltrane
