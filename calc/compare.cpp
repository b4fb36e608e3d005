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

// The R20 steps in hundredths: 100 is 1,00 (× 10ⁿ mm), as calc/checks.cpp has
// them, and each as the nearest double to its mantissa (1.12 for 112).
constexpr int kR20[] = {100, 112, 125, 140, 160, 180, 200, 224, 250, 280,
                        315, 355, 400, 450, 500, 560, 630, 710, 800, 900};
constexpr double kR20Mantissas[] = {1.00, 1.12, 1.25, 1.40, 1.60, 1.80, 2.00, 2.24, 2.50, 2.80,
                                    3.15, 3.55, 4.00, 4.50, 5.00, 5.60, 6.30, 7.10, 8.00, 9.00};
static_assert(std::size(kR20) == std::size(kR20Mantissas));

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

double r20Up(double diameter)
{
    const Digits d = scientific(diameter);
    if (d.e == d.end)
        return diameter;  // an infinity or NaN: no series value
    int exponent = 0;
    std::from_chars(d.e + 1 + (d.e[1] == '+'), d.end, exponent);
    const double mantissa = parsed(d.text, d.e);  // 1 ≤ mantissa < 10
    for (std::size_t k = 0; k < std::size(kR20); ++k)
        if (kR20Mantissas[k] >= mantissa)
            return standard(kR20[k], exponent - 2);
    return standard(kR20[0], exponent + 1 - 2);  // past the last: the next decade's first
}

}  // namespace voltrane
