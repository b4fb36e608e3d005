/*
 * Runs whole buck converter and toroid designs from input texts to check findings and compares
 * those with tables of expected results. A design starts from a set of default texts with a few
 * changes laid over it, goes through the calculation, and leaves the values that the checks judge.
 * The findings are then split in two: warnings, and derived values that carry numbers. Both
 * designs share this path, so a table row needs only a flag and its changes. The last tests call
 * the rounding and formatting helpers directly.
 */
#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/checks.h"
#include "calc/fieldnumber.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using voltrane::Check;
using voltrane::DesignValues;
using voltrane::Finding;
using voltrane::Quantity;
using voltrane::test::u32;

namespace voltrane {
// Failure listings name checks by number rather than by bytes.
std::ostream &operator<<(std::ostream &os, Check c) { return os << "Check " << static_cast<int>(c); }
// Both operators have to be in voltrane, the namespace of the enums, because gtest finds a printer
// by argument-dependent lookup; in the unnamed namespace below they would not be found.
std::ostream &operator<<(std::ostream &os, Quantity q);  // calculation_test.cpp: by name
}  // namespace voltrane

namespace {

using Texts = std::map<Quantity, const char *>;

// The texts are in the units of the input fields: LIR in percent, frequency in kHz, ripple in mV.
// So 6 A at 30 % gives a ripple current of 1,8 A, and 200 mV enters the ESR limit as 0,2 V.
const Texts kConverterDefaults{{Quantity::VinMax, "24"}, {Quantity::Vout, "12"},     {Quantity::IoutMax, "6"},
                               {Quantity::Lir, "30"},    {Quantity::Frequency, "15"}, {Quantity::Ripple, "200"}};
// Lengths are in mm and the inductance in µH. Fractions are written with a comma because checked()
// passes the comma as separator.
const Texts kToroidDefaults{{Quantity::OuterDiameter, "29,5"}, {Quantity::InnerDiameter, "19"},
                            {Quantity::CoreHeight, "14,5"},    {Quantity::Permeability, "2200"},
                            {Quantity::WantedInductance, "220"}, {Quantity::Current, "8"}};

// Takes its own copy of the defaults, so a row cannot affect the next one. A changed key replaces
// the default text; a key the calculation does not ask for has no effect. The maps hold bare
// pointers, which is fine for string literals only.
Texts with(Texts texts, const Texts &changes)
{
    for (const auto &[q, text] : changes)
        texts[q] = text;
    return texts;
}

// The design as the window runs it: the calculation with its values told,
// a result's value kept only once its text was written, then the checks.
template <typename Calc, typename Checks>
std::vector<Finding> checked(Calc calc, Checks checks, const Texts &texts)
{
    // Both arrays start at zero, so a result that was not written reaches the checks as 0. told
    // keeps the numbers as they are reported, and values is what the checks get to see.
    DesignValues told{}, values{};
    try {
        calc([&](Quantity q) { return u32(texts.at(q)); }, U',',
             [&](Quantity q, const std::u32string &) {
                 // Copies what told holds at this moment, so the calculation has to report a
                 // result's number before it writes the text; in the other order a zero would be
                 // copied.
                 values[static_cast<std::size_t>(q)] = told[static_cast<std::size_t>(q)];
             },
             [&](Quantity q, double v) {
                 told[static_cast<std::size_t>(q)] = v;
                 // Inputs have no text written back, so their values are taken over at once. That
                 // way the checks can still name a bad input when a later result fails.
                 if (voltrane::isInput(q))
                     values[static_cast<std::size_t>(q)] = v;
             });
    } catch (const voltrane::CalcError &) {
        // the results written before stay, as in the window
    }
    return checks(values);
}

std::vector<Finding> converter(const Texts &changes)
{
    return checked(voltrane::calcConverterWithValues, voltrane::checkConverter, with(kConverterDefaults, changes));
}

std::vector<Finding> toroid(const Texts &changes)
{
    return checked(voltrane::calcToroidWithValues, voltrane::checkToroid, with(kToroidDefaults, changes));
}

// The warnings by result: which check, and for a non-positive input which input.
using Warnings = std::map<Quantity, std::set<std::pair<Check, Quantity>>>;

Warnings warnings(const std::vector<Finding> &findings)
{
    // Results without a warning get no entry, so a clean design gives an empty map. Only a
    // non-positive input has an input worth comparing; for the other checks the result itself
    // fills the second place, which keeps the pairs comparable. Identical warnings on one result
    // collapse into one.
    Warnings out;
    for (const Finding &f : findings)
        if (voltrane::isWarning(f.check))
            out[f.result].insert({f.check, f.check == Check::NonPositiveInput ? f.input : f.result});
    return out;
}

// These two build pairs in exactly the layout warnings() produces, with the result repeated for
// ordinary checks and the input for the non-positive one.
std::pair<Check, Quantity> on(Check check, Quantity result) { return {check, result}; }
std::pair<Check, Quantity> nonPositive(Quantity input) { return {Check::NonPositiveInput, input}; }

TEST(DesignChecks, WarningsOfEachThresholdFromBothSides)
{
    using Q = Quantity;
    const auto notBelow = [](Q r) { return on(Check::OutputNotBelowInput, r); };
    struct Row {
        const char *name;
        bool toroid;
        Texts changes;
        // Compared as a whole map, so an unexpected warning fails the row just as a lacking one
        // does.
        Warnings expected;
    };
    // The limits themselves pass: LIR 20 % and 50 % give no warning, nor does a switch time of 100
    // ns. At 1 MHz the period is 1 µs, so 10 V from 100 V gives D = 0,1 and 100 ns on. For the
    // toroid, B grows in proportion to the current: 2,570 T × 0,93 / 8 = 0,299 T is quiet and 0,94
    // A gives 0,302 T, which warns. A non-positive input is reported on every result that was
    // written; with f at zero L fails, so neither L nor C has an entry.
    const Row rows[] = {
        {"converter defaults: 24 -> 12 V at 15 kHz", false, {}, {}},
        {"12 -> 5 V at 100 kHz", false,
         {{Q::VinMax, "12"}, {Q::Vout, "5"}, {Q::IoutMax, "2"}, {Q::Frequency, "100"}, {Q::Ripple, "50"}}, {}},
        {"48 -> 5 V at 250 kHz", false,
         {{Q::VinMax, "48"}, {Q::Vout, "5"}, {Q::IoutMax, "3"}, {Q::Lir, "40"}, {Q::Frequency, "250"},
          {Q::Ripple, "20"}},
         {}},
        {"LIR 19,9 %", false, {{Q::Lir, "19,9"}}, {{Q::Iripple, {on(Check::RippleRatioLow, Q::Iripple)}}}},
        {"LIR 20 %", false, {{Q::Lir, "20"}}, {}},
        {"LIR 50 %", false, {{Q::Lir, "50"}}, {}},
        {"LIR 50,1 %", false, {{Q::Lir, "50,1"}}, {{Q::Iripple, {on(Check::RippleRatioHigh, Q::Iripple)}}}},
        // D 0,099 at 1 MHz: on for 99 ns; 0,101: 101 ns; 0,1: 100 ns on the dot.
        {"t_on 99 ns", false, {{Q::VinMax, "100"}, {Q::Vout, "9,9"}, {Q::Frequency, "1000"}},
         {{Q::DutyCycle, {on(Check::ShortSwitchingTime, Q::DutyCycle)}}}},
        {"t_on 100 ns", false, {{Q::VinMax, "100"}, {Q::Vout, "10"}, {Q::Frequency, "1000"}}, {}},
        {"t_on 101 ns", false, {{Q::VinMax, "100"}, {Q::Vout, "10,1"}, {Q::Frequency, "1000"}}, {}},
        {"t_off 99 ns", false, {{Q::VinMax, "100"}, {Q::Vout, "90,1"}, {Q::Frequency, "1000"}},
         {{Q::DutyCycle, {on(Check::ShortSwitchingTime, Q::DutyCycle)}}}},
        {"t_off 101 ns", false, {{Q::VinMax, "100"}, {Q::Vout, "89,9"}, {Q::Frequency, "1000"}}, {}},
        // C fails as 0 / 0 and is not written.
        {"Vout = Vin", false, {{Q::Vout, "24"}},
         {{Q::DutyCycle, {notBelow(Q::DutyCycle)}}, {Q::Inductance, {notBelow(Q::Inductance)}}}},
        {"Vout > Vin", false, {{Q::Vout, "30"}},
         {{Q::DutyCycle, {notBelow(Q::DutyCycle)}}, {Q::Inductance, {notBelow(Q::Inductance)}}}},
        // L fails: Iripple, Ipeak and D are written.
        {"f zero", false, {{Q::Frequency, "0"}},
         {{Q::Iripple, {nonPositive(Q::Frequency)}}, {Q::Ipeak, {nonPositive(Q::Frequency)}},
          {Q::DutyCycle, {nonPositive(Q::Frequency)}}}},
        {"LIR zero: the low ratio and the non-positive input", false, {{Q::Lir, "0"}},
         {{Q::Iripple, {on(Check::RippleRatioLow, Q::Iripple), nonPositive(Q::Lir)}},
          {Q::Ipeak, {nonPositive(Q::Lir)}},
          {Q::DutyCycle, {nonPositive(Q::Lir)}}}},
        {"Iout negative: every result", false, {{Q::IoutMax, "-6"}},
         {{Q::Iripple, {nonPositive(Q::IoutMax)}}, {Q::Ipeak, {nonPositive(Q::IoutMax)}},
          {Q::DutyCycle, {nonPositive(Q::IoutMax)}}, {Q::Inductance, {nonPositive(Q::IoutMax)}},
          {Q::Capacitance, {nonPositive(Q::IoutMax)}}}},
        {"Vout and ΔV zero: both named, C not written", false, {{Q::Vout, "0"}, {Q::Ripple, "0"}},
         {{Q::Iripple, {nonPositive(Q::Vout), nonPositive(Q::Ripple)}},
          {Q::Ipeak, {nonPositive(Q::Vout), nonPositive(Q::Ripple)}},
          {Q::DutyCycle, {nonPositive(Q::Vout), nonPositive(Q::Ripple)}},
          {Q::Inductance, {nonPositive(Q::Vout), nonPositive(Q::Ripple)}}}},
        {"a parse failure: nothing written, nothing said", false, {{Q::VinMax, ""}}, {}},

        {"toroid defaults: B 2,570 T", true, {}, {{Q::FluxDensity, {on(Check::CoreSaturation, Q::FluxDensity)}}}},
        {"B 0,299 T", true, {{Q::Current, "0,93"}}, {}},
        {"B 0,302 T", true, {{Q::Current, "0,94"}}, {{Q::FluxDensity, {on(Check::CoreSaturation, Q::FluxDensity)}}}},
        {"D1 20, D2 10, h 7, µ 100, L 47, I 3: B 0,176 T", true,
         {{Q::OuterDiameter, "20"}, {Q::InnerDiameter, "10"}, {Q::CoreHeight, "7"}, {Q::Permeability, "100"},
          {Q::WantedInductance, "47"}, {Q::Current, "3"}},
         {}},
        {"L zero: N and B zero", true, {{Q::WantedInductance, "0"}},
         {{Q::Turns, {nonPositive(Q::WantedInductance)}}, {Q::FluxDensity, {nonPositive(Q::WantedInductance)}}}},
        {"I negative: B negative, not saturated", true, {{Q::Current, "-8"}},
         {{Q::Turns, {nonPositive(Q::Current)}}, {Q::FluxDensity, {nonPositive(Q::Current)}}}},
        {"diameters swapped: nothing written", true, {{Q::OuterDiameter, "19"}, {Q::InnerDiameter, "29,5"}}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(warnings(row.toroid ? toroid(row.changes) : converter(row.changes)), row.expected) << row.name;
}

// The derived values by result and check.
std::map<std::pair<Quantity, Check>, std::array<double, 3>> derived(const std::vector<Finding> &findings)
{
    // Keyed by result and check together, since one result can carry several derived values: C has
    // a standard value, an ESR limit and an RMS current.
    std::map<std::pair<Quantity, Check>, std::array<double, 3>> out;
    for (const Finding &f : findings)
        if (!voltrane::isWarning(f.check))
            out[{f.result, f.check}] = f.values;
    return out;
}

TEST(DesignChecks, DerivedValuesOfTheDefaultDesigns)
{
    using Q = Quantity;
    const auto c = derived(converter({}));
    std::set<std::pair<Q, Check>> got;
    for (const auto &[key, values] : c)
        got.insert(key);
    const std::set<std::pair<Q, Check>> expected{
        {Q::Iripple, Check::DiscontinuousLoad}, {Q::DutyCycle, Check::SwitchingTimes},
        {Q::Inductance, Check::StandardValue},  {Q::Inductance, Check::AudibleFrequency},
        {Q::Capacitance, Check::StandardValue}, {Q::Capacitance, Check::EsrLimit},
        {Q::Capacitance, Check::RmsRippleCurrent}};
    EXPECT_EQ(got, expected);
    // Half the ripple current of 1,8 A: below that load the inductor current reaches zero within a
    // cycle.
    EXPECT_DOUBLE_EQ(c.at({Q::Iripple, Check::DiscontinuousLoad})[0], 0.9);
    // D is 12 / 24 = 0,5 and the period at 15 kHz is 66,667 µs, so the on and off times are equal.
    EXPECT_NEAR(c.at({Q::DutyCycle, Check::SwitchingTimes})[0], 33.333e-6, 1e-9);
    EXPECT_NEAR(c.at({Q::DutyCycle, Check::SwitchingTimes})[1], 33.333e-6, 1e-9);
    // The next E12 value upwards, not the nearest one: 222,222 µH is closer to 220 but must become
    // 270. The exact comparison also demands the very double that the literal gives.
    EXPECT_EQ(c.at({Q::Inductance, Check::StandardValue})[0], 270e-6);   // 222,222 µH
    EXPECT_EQ(c.at({Q::Capacitance, Check::StandardValue})[0], 82e-6);   // 75 µF
    EXPECT_DOUBLE_EQ(c.at({Q::Capacitance, Check::EsrLimit})[0], 0.2 / 1.8);
    EXPECT_DOUBLE_EQ(c.at({Q::Capacitance, Check::RmsRippleCurrent})[0], 1.8 / std::sqrt(12.0));

    const auto t = derived(toroid({}));
    // Fatal on purpose: the at() calls below would throw if an entry were absent. The default core
    // is saturated and still gets its field strength, so that warning alone does not hold back
    // derived values.
    ASSERT_EQ(t.size(), 3u);
    const auto whole = t.at({Q::Turns, Check::WholeTurns});
    EXPECT_EQ(whole[0], 9);
    // The 8,853 turns are rounded up to 9, and the tolerances here allow for the rounded reference
    // figures. L becomes 220 µH × 81 / 78,4 = 227,4 µH.
    EXPECT_NEAR(whole[1], 220e-6 * 81 / (8.8530 * 8.8530), 0.05e-6);  // L ∝ N²
    EXPECT_NEAR(whole[2], 2.570 * 9 / 8.853, 0.001);                  // B ∝ N
    EXPECT_NEAR(t.at({Q::Turns, Check::InductanceFactor})[0], 220e-6 / (8.853 * 8.853), 0.005e-6);
    const auto field = t.at({Q::FluxDensity, Check::FieldStrength});
    EXPECT_NEAR(field[0], 929.7, 0.05);  // A/m
    // One oersted is 1000 / 4π A/m, so 929,7 A/m × 4π / 1000 = 11,68 Oe.
    EXPECT_NEAR(field[1], 11.68, 0.005);  // Oe
}

TEST(DesignChecks, DerivedValuesOnlyWhereTheDesignStands)
{
    using Q = Quantity;
    struct Row {
        const char *name;
        bool toroid;
        Texts changes;
        std::set<std::pair<Q, Check>> expected;
    };
    // With Vout above Vin only the two results that carry the warning lose their derived values,
    // while a non-positive input takes them from all results. The 20 kHz row differs from the
    // defaults, at 15 kHz, only by the audible frequency, so 20 kHz itself already counts as
    // inaudible.
    const Row rows[] = {
        // D and L carry the warning; Iripple, Ipeak and C do not.
        {"Vout > Vin", false, {{Q::Vout, "30"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::Capacitance, Check::StandardValue},
          {Q::Capacitance, Check::EsrLimit}, {Q::Capacitance, Check::RmsRippleCurrent}}},
        {"a negative input: none", false, {{Q::IoutMax, "-6"}}, {}},
        {"f at 20 kHz: not audible", false, {{Q::Frequency, "20"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::DutyCycle, Check::SwitchingTimes},
          {Q::Inductance, Check::StandardValue}, {Q::Capacitance, Check::StandardValue},
          {Q::Capacitance, Check::EsrLimit}, {Q::Capacitance, Check::RmsRippleCurrent}}},
        // D 0,0625 shows «0,063»: two significant digits.
        {"Vin 16, Vout 1: D shown roughly", false, {{Q::VinMax, "16"}, {Q::Vout, "1"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::DutyCycle, Check::PreciseValue},
          {Q::DutyCycle, Check::SwitchingTimes}, {Q::Inductance, Check::StandardValue},
          {Q::Inductance, Check::AudibleFrequency}, {Q::Capacitance, Check::StandardValue},
          {Q::Capacitance, Check::EsrLimit}, {Q::Capacitance, Check::RmsRippleCurrent}}},
        {"L zero: none", true, {{Q::WantedInductance, "0"}}, {}},
    };
    for (const Row &row : rows) {
        std::set<std::pair<Q, Check>> got;
        for (const auto &[key, values] : derived(row.toroid ? toroid(row.changes) : converter(row.changes)))
            got.insert(key);
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

TEST(DesignChecks, AResultShownWithFewerThanThreeSignificantDigitsIsGivenWithFour)
{
    using Q = Quantity;
    // name | changes | result | its exact value (0 where none is expected)
    struct Row {
        const char *name;
        Texts changes;
        Q result;
        double precise;
    };
    // The digits are counted on the text as shown with three decimals, not on the value. D =
    // 0,0995 rounds to «0,100» and has three, so nothing is added; 0,0994 shows as «0,099» with
    // two, and the precise value is given.
    const Row rows[] = {
        // C = Iripple / (8 f ΔV) = 0,2 A / (8 × 2 MHz × 5 V) = 2,5 nF, shown «0,003».
        {"C 2,5 nF", {{Q::IoutMax, "1"}, {Q::Lir, "20"}, {Q::Frequency, "2000"}, {Q::Ripple, "5000"}},
         Q::Capacitance, 2.5e-9},
        {"D 0,0625 shown 0,063", {{Q::VinMax, "16"}, {Q::Vout, "1"}}, Q::DutyCycle, 0.0625},
        {"D 0,1 shown 0,100: three digits", {{Q::VinMax, "120"}, {Q::Vout, "12"}}, Q::DutyCycle, 0},
        {"D 0,0995 shown 0,100 (rounded up): three digits", {{Q::VinMax, "2000"}, {Q::Vout, "199"}},
         Q::DutyCycle, 0},
        {"D 0,0994 shown 0,099", {{Q::VinMax, "500"}, {Q::Vout, "49,7"}}, Q::DutyCycle, 0.0994},
    };
    for (const Row &row : rows) {
        const auto found = derived(converter(row.changes));
        const auto precise = found.find({row.result, Check::PreciseValue});
        if (row.precise == 0) {
            EXPECT_EQ(precise, found.end()) << row.name;
        } else {
            ASSERT_NE(precise, found.end()) << row.name;
            // The tolerance is relative because the results differ widely in size: for C it is
            // 2,5e-21 F, where a fixed one would let a wrong value pass.
            EXPECT_NEAR(precise->second[0], row.precise, row.precise * 1e-12) << row.name;
        }
    }
}

TEST(DesignChecks, StandardValuesAndWholeTurnsCompareAtTwelveDigits)
{
    struct Row {
        const char *name;
        double value, e12, whole;
    };
    // Differences past the twelfth digit count as rounding errors: 9.000000000000002 turns stay 9,
    // while 9.0000001 differs in the eighth digit and goes up to 10. The same holds for E12
    // values, where anything really above 8,2 moves to 10, the start of the next decade.
    const Row rows[] = {
        {"exactly a standard value", 2.2, 2.2, 3},
        {"a standard value with a rounding error", 2.2000000000000002, 2.2, 3},
        {"a hair above a standard value", 2.2000001, 2.7, 3},
        {"8,3 goes to the next decade", 8.3, 10, 9},
        {"past 8,2 by a little", 8.2000001, 10, 9},
        {"100 stays", 100, 100, 100},
        {"just under a decade", 0.99999999999999989, 1, 1},
        {"222,222 µH", 222.222e-6, 270e-6, 1},
        {"75 µF", 75e-6, 82e-6, 1},
        {"whole turns with a rounding error", 9.000000000000002, 10, 9},
        {"whole turns a hair under", 8.999999999999998, 10, 9},
        {"8,853 turns", 8.853, 10, 9},
        {"9,0000001 turns", 9.0000001, 10, 10},
        {"small", 4.7e-12, 4.7e-12, 1},
    };
    for (const Row &row : rows) {
        // Compared exactly, so a result scaled back by a power of ten must not be off in its last
        // bit.
        EXPECT_EQ(voltrane::e12AtOrAbove(row.value), row.e12) << row.name;
        EXPECT_EQ(voltrane::wholeAtOrAbove(row.value), row.whole) << row.name;
    }
}

TEST(FormatSignificant, FourDigitsInFixedPointWithTheSeparator)
{
    struct Row {
        double value;
        int digits;
        char32_t sep;
        const char *expected;
    };
    // The digit count sets the decimals: 0.0625 needs five of them to show four digits, and
    // 33333.3 none, which also drops the separator. Zero has no leading digit to count from and is
    // shown bare. The tie in 1.2345e18 goes to the even digit, unlike FormatResult, which takes
    // halves away from zero.
    const Row rows[] = {
        {0.0625, 4, U',', "0,06250"},
        {929.66, 4, U',', "929,7"},
        {2.5, 4, U'.', "2.500"},
        {9.9996, 4, U',', "10,00"},    // rounding carries into the next decade
        {33333.3, 4, U',', "33333"},   // integer digits are never dropped
        {-0.00001, 2, U',', "-0,000010"},
        {0, 4, U',', "0"},
        {82, 2, U',', "82"},
        {1.2345e18, 4, U',', "1,234E+18"},  // an exact tie: to even
        {2.5e-20, 4, U',', "2,500E-20"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(voltrane::toUtf8(voltrane::FormatSignificant(row.value, row.digits, row.sep)), row.expected)
            << row.value;
}

}  // namespace
