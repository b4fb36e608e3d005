#include "calc/compare.h"

#include "calc/checks.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <system_error>

namespace voltrane {

namespace {

// A decimal's text as the nearest double; out of the double range an
// infinity, or zero for an exponent below it.
double parsed(const char *first, const char *last)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        for (const char *p = first; p + 1 < end; ++p)
            if (*p == 'e')
                return p[1] == '-' ? 0 : HUGE_VAL;
        return HUGE_VAL;
    }
    return value;
}

// |value| in scientific notation with kCompareDigits digits: «1.23456789012e-05».
struct Digits {
    char text[40];
    const char *end;
    const char *e;  // the 'e'
};

Digits scientific(double value)
{
    Digits d{};
    d.end = std::to_chars(d.text, d.text + sizeof d.text, std::fabs(value), std::chars_format::scientific,
                          kCompareDigits - 1)
                .ptr;
    d.e = d.end;
    for (const char *p = d.text; p != d.end; ++p)
        if (*p == 'e')
            d.e = p;
    return d;
}

// A standard series: one decade's steps from 1 up in units of 10^-shift
// (10 12 15 … with shift 1 for E12), and each as the nearest double to its
// mantissa (1.2 for 12).
struct Series {
    const int *steps;
    const double *mantissas;
    std::size_t count;
    int shift;
};

// The E12 series in tenths (IEC 60063): 10 is 1,0.
constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
constexpr double kE12Mantissas[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
// The R20 nominal diameters of round copper winding wire (IEC 60317), in
// hundredths: 100 is 1,00 (× 10ⁿ mm).
constexpr int kR20[] = {100, 112, 125, 140, 160, 180, 200, 224, 250, 280,
                        315, 355, 400, 450, 500, 560, 630, 710, 800, 900};
constexpr double kR20Mantissas[] = {1.00, 1.12, 1.25, 1.40, 1.60, 1.80, 2.00, 2.24, 2.50, 2.80,
                                    3.15, 3.55, 4.00, 4.50, 5.00, 5.60, 6.30, 7.10, 8.00, 9.00};
static_assert(std::size(kE12) == std::size(kE12Mantissas));
static_assert(std::size(kR20) == std::size(kR20Mantissas));
constexpr Series kE12Series{kE12, kE12Mantissas, std::size(kE12), 1};
constexpr Series kR20Series{kR20, kR20Mantissas, std::size(kR20), 2};

// The nearest double to step × 10^exponent (22e-7, not 2,2 × 10^-6).
double standard(int step, int exponent)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%de%d", step, exponent);
    return parsed(text, text + n);
}

}  // namespace

bool decidedUnrounded(double value, double limit)
{
    // Rounding to kCompareDigits moves a value by at most 5·10^-12 of it: a
    // value farther from the limit compares with it as it is.
    return std::fabs(value - limit) > 1e-10 * std::fabs(value);
}

double roundedForCompare(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    const Digits d = scientific(value);
    const double magnitude = parsed(d.text, d.end);
    return value < 0 ? -magnitude : magnitude;
}

double wholeUp(double value)
{
    const double up = std::ceil(value);
    return decidedUnrounded(value, up) && decidedUnrounded(value, up - 1) ? up : std::ceil(roundedForCompare(value));
}

double wholeDown(double value)
{
    const double down = std::floor(value);
    return decidedUnrounded(value, down) && decidedUnrounded(value, down + 1) ? down
                                                                              : std::floor(roundedForCompare(value));
}

namespace {

// The series' value at or above a positive value (upward), or at or below
// it, the value's mantissa rounded to kCompareDigits.
double neighbour(double value, const Series &series, bool upward)
{
    const Digits d = scientific(value);
    if (d.e == d.end)
        return value;  // an infinity or NaN: no series value
    int exponent = 0;
    std::from_chars(d.e + 1 + (d.e[1] == '+'), d.end, exponent);
    const double mantissa = parsed(d.text, d.e);  // 1 ≤ mantissa < 10
    if (upward) {
        for (std::size_t k = 0; k < series.count; ++k)
            if (series.mantissas[k] >= mantissa)
                return standard(series.steps[k], exponent - series.shift);
        return standard(series.steps[0], exponent + 1 - series.shift);  // past the last: the next decade's first
    }
    std::size_t found = 0;  // the first is 1: never above the mantissa
    for (std::size_t k = 0; k < series.count; ++k)
        if (series.mantissas[k] <= mantissa)
            found = k;
    return standard(series.steps[found], exponent - series.shift);
}

}  // namespace

double e12Up(double value) { return neighbour(value, kE12Series, true); }
double e12Down(double value) { return neighbour(value, kE12Series, false); }
double r20Up(double diameter) { return neighbour(diameter, kR20Series, true); }

}  // namespace voltrane
