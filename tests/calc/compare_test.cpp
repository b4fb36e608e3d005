// The comparisons at 12 significant digits, made on the stack, that the
// design checks and the ring physics share.
#include "calc/checks.h"
#include "calc/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace voltrane {
namespace {

// Values around whole numbers, R20 steps and decades, a few ulps and a few
// parts in 10^12 either side, where rounding decides.
std::vector<double> edgeValues()
{
    std::vector<double> values = {9.000000000000002, 33.99999999999999, 0.5, 1, 2, 1e-300, 4.9e-324, 1e300};
    const double bases[] = {1, 2, 3, 9, 10, 57, 58, 999, 1e6, 1.12, 1.4, 2.24, 3.15, 9, 1.3845e-3, 1.4e-3,
                            5e-3, 0.09e-3, 0.1e-3, 1.12e-4, 22e-7, 7.5e11};
    const double offsets[] = {0, 1e-16, -1e-16, 4e-13, -4e-13, 6e-13, -6e-13, 2e-12, -2e-12, 1e-10, -1e-10, 1e-3};
    for (double b : bases)
        for (double o : offsets) {
            values.push_back(b * (1 + o));
            values.push_back(std::nextafter(b * (1 + o), 0.0));
            values.push_back(std::nextafter(b * (1 + o), HUGE_VAL));
        }
    return values;
}

// A value far from a whole number is not rounded first; near one it is: the
// two ways agree on every value where rounding decides.
TEST(Compare, WholeNumbersAtTwelveDigits)
{
    for (double v : edgeValues()) {
        SCOPED_TRACE(v);
        EXPECT_EQ(wholeUp(v), std::ceil(roundedForCompare(v)));
        EXPECT_EQ(wholeDown(v), std::floor(roundedForCompare(v)));
    }
    EXPECT_EQ(wholeUp(9.000000000000002), 9);
    EXPECT_EQ(wholeDown(33.99999999999999), 34);
    EXPECT_EQ(wholeUp(9.00000000001), 10);
}

// Over six decades and at the edges: the series' value, at or above (or at
// or below) the value at 12 digits, within the series' widest step of it,
// and its own neighbour.
TEST(Compare, StandardSeriesValuesAtTwelveDigits)
{
    struct Series {
        const char *name;
        double (*neighbour)(double);
        bool upward;
        double widestStep;  // E12: 1,2 to 1,5; R20: 1,40 to 1,60
    } const series[] = {
        {"R20 up", r20Up, true, 1.6 / 1.4},
        {"E12 up", e12Up, true, 1.5 / 1.2},
        {"E12 down", e12Down, false, 1.5 / 1.2},
    };
    std::vector<double> values = edgeValues();
    for (double d = 1e-6; d < 1; d *= 1.0137)
        values.push_back(d);
    for (const Series &s : series)
        for (double v : values) {
            SCOPED_TRACE(std::string(s.name) + " of " + std::to_string(v));
            const double n = s.neighbour(v), rounded = roundedForCompare(v);
            EXPECT_TRUE(s.upward ? n >= rounded : n <= rounded) << n;
            EXPECT_LE(s.upward ? n / rounded : rounded / n, s.widestStep * (1 + 1e-12)) << n;
            EXPECT_EQ(s.neighbour(n), n);
        }
    EXPECT_EQ(r20Up(1.3845e-3), 1.4e-3);
    EXPECT_EQ(r20Up(9.5e-3), 10e-3);  // past the decade's last step
    EXPECT_EQ(e12Up(8.3), 10);
    EXPECT_EQ(e12Down(0.9999), 0.82);
    EXPECT_EQ(e12Up(2.2e-6), 22e-7);  // the nearest double to the decimal
    EXPECT_EQ(e12Up(1.7e308), HUGE_VAL);  // past the largest double
}

TEST(Compare, ThresholdsAtTwelveDigits)
{
    struct Case {
        double value, limit;
        bool above, below, atLeast;
    } const cases[] = {
        {0.4, 0.4, false, false, true},
        {0.4 * (1 + 1e-13), 0.4, false, false, true},
        {0.4 * (1 - 1e-13), 0.4, false, false, true},
        {0.4 * (1 + 1e-11), 0.4, true, false, true},
        {0.4 * (1 - 1e-11), 0.4, false, true, false},
        {1.2000000000000002, 1.2, false, false, true},
        {-3 * (1 + 1e-13), -3, false, false, true},
        {std::nan(""), 1, false, false, false},
        {HUGE_VAL, 1, true, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(above(k.value, k.limit), k.above);
        EXPECT_EQ(below(k.value, k.limit), k.below);
        EXPECT_EQ(atLeast(k.value, k.limit), k.atLeast);
    }
}

}  // namespace
}  // namespace voltrane
