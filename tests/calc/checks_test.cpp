#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/checks.h"
#include "calc/constants.h"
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
std::ostream &operator<<(std::ostream &os, Quantity q);  // calculation_test.cpp: by name
}  // namespace voltrane

namespace {

constexpr double kPi = static_cast<double>(voltrane::kPi);

using Texts = std::map<Quantity, const char *>;

const Texts kConverterDefaults{{Quantity::VinMax, "24"}, {Quantity::Vout, "12"},     {Quantity::IoutMax, "6"},
                               {Quantity::Lir, "30"},    {Quantity::Frequency, "15"}, {Quantity::Ripple, "200"}};
const Texts kToroidDefaults{{Quantity::OuterDiameter, "29,5"}, {Quantity::InnerDiameter, "19"},
                            {Quantity::CoreHeight, "14,5"},    {Quantity::Permeability, "2200"},
                            {Quantity::WantedInductance, "220"}, {Quantity::Current, "8"}};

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
    DesignValues told{}, values{};
    try {
        calc([&](Quantity q) { return u32(texts.at(q)); }, U',',
             [&](Quantity q, const std::u32string &) {
                 values[static_cast<std::size_t>(q)] = told[static_cast<std::size_t>(q)];
             },
             [&](Quantity q, double v) {
                 told[static_cast<std::size_t>(q)] = v;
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
    return checked(
        voltrane::calcToroidWithValues, [](const DesignValues &values) { return voltrane::checkToroid(values, {}); },
        with(kToroidDefaults, changes));
}

// The warnings by result: which check, and for a non-positive input which input.
using Warnings = std::map<Quantity, std::set<std::pair<Check, Quantity>>>;

Warnings warnings(const std::vector<Finding> &findings)
{
    Warnings out;
    for (const Finding &f : findings)
        if (voltrane::isWarning(f.check))
            out[f.result].insert({f.check, f.check == Check::NonPositiveInput ? f.input : f.result});
    return out;
}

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
        Warnings expected;
    };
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
        // Vout not below Vin warns every result written. C fails as 0 / 0
        // at Vout = Vin and is not written.
        {"Vout = Vin", false, {{Q::Vout, "24"}},
         {{Q::Iripple, {notBelow(Q::Iripple)}}, {Q::Ipeak, {notBelow(Q::Ipeak)}},
          {Q::DutyCycle, {notBelow(Q::DutyCycle)}}, {Q::Inductance, {notBelow(Q::Inductance)}}}},
        {"Vout > Vin", false, {{Q::Vout, "30"}},
         {{Q::Iripple, {notBelow(Q::Iripple)}}, {Q::Ipeak, {notBelow(Q::Ipeak)}},
          {Q::DutyCycle, {notBelow(Q::DutyCycle)}}, {Q::Inductance, {notBelow(Q::Inductance)}},
          {Q::Capacitance, {notBelow(Q::Capacitance)}}}},
        {"Vout > Vin with Iout negative: both on the results of Iout", false, {{Q::Vout, "30"}, {Q::IoutMax, "-6"}},
         {{Q::Iripple, {notBelow(Q::Iripple), nonPositive(Q::IoutMax)}},
          {Q::Ipeak, {notBelow(Q::Ipeak), nonPositive(Q::IoutMax)}},
          {Q::DutyCycle, {notBelow(Q::DutyCycle)}},
          {Q::Inductance, {notBelow(Q::Inductance), nonPositive(Q::IoutMax)}},
          {Q::Capacitance, {notBelow(Q::Capacitance), nonPositive(Q::IoutMax)}}}},
        // A non-positive input warns only the results computed from it.
        // L fails: Iripple, Ipeak and D are written, none of them from f.
        {"f zero", false, {{Q::Frequency, "0"}}, {}},
        {"f negative: L and C", false, {{Q::Frequency, "-15"}},
         {{Q::Inductance, {nonPositive(Q::Frequency)}}, {Q::Capacitance, {nonPositive(Q::Frequency)}}}},
        {"LIR zero: the low ratio and the non-positive input", false, {{Q::Lir, "0"}},
         {{Q::Iripple, {on(Check::RippleRatioLow, Q::Iripple), nonPositive(Q::Lir)}},
          {Q::Ipeak, {nonPositive(Q::Lir)}}}},
        {"LIR negative: all but D", false, {{Q::Lir, "-30"}},
         {{Q::Iripple, {on(Check::RippleRatioLow, Q::Iripple), nonPositive(Q::Lir)}},
          {Q::Ipeak, {nonPositive(Q::Lir)}}, {Q::Inductance, {nonPositive(Q::Lir)}},
          {Q::Capacitance, {nonPositive(Q::Lir)}}}},
        {"Iout negative: all but D", false, {{Q::IoutMax, "-6"}},
         {{Q::Iripple, {nonPositive(Q::IoutMax)}}, {Q::Ipeak, {nonPositive(Q::IoutMax)}},
          {Q::Inductance, {nonPositive(Q::IoutMax)}}, {Q::Capacitance, {nonPositive(Q::IoutMax)}}}},
        {"ΔV negative: C alone", false, {{Q::Ripple, "-200"}}, {{Q::Capacitance, {nonPositive(Q::Ripple)}}}},
        // D fails as Vout / 0: Iripple and Ipeak are written, not from Vin,
        // but on a converter that cannot work.
        {"Vin zero: Vout above it", false, {{Q::VinMax, "0"}},
         {{Q::Iripple, {notBelow(Q::Iripple)}}, {Q::Ipeak, {notBelow(Q::Ipeak)}}}},
        {"Vin negative: D, L and C, and Vout above it", false, {{Q::VinMax, "-24"}},
         {{Q::Iripple, {notBelow(Q::Iripple)}}, {Q::Ipeak, {notBelow(Q::Ipeak)}},
          {Q::DutyCycle, {notBelow(Q::DutyCycle), nonPositive(Q::VinMax)}},
          {Q::Inductance, {notBelow(Q::Inductance), nonPositive(Q::VinMax)}},
          {Q::Capacitance, {notBelow(Q::Capacitance), nonPositive(Q::VinMax)}}}},
        {"Vout and ΔV zero: D and L from Vout, C not written", false, {{Q::Vout, "0"}, {Q::Ripple, "0"}},
         {{Q::DutyCycle, {nonPositive(Q::Vout)}}, {Q::Inductance, {nonPositive(Q::Vout)}}}},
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
        // N is not computed from I.
        {"I negative: B negative, not saturated", true, {{Q::Current, "-8"}},
         {{Q::FluxDensity, {nonPositive(Q::Current)}}}},
        {"I zero: B alone", true, {{Q::Current, "0"}}, {{Q::FluxDensity, {nonPositive(Q::Current)}}}},
        {"diameters swapped: nothing written", true, {{Q::OuterDiameter, "19"}, {Q::InnerDiameter, "29,5"}}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(warnings(row.toroid ? toroid(row.changes) : converter(row.changes)), row.expected) << row.name;
}

// The derived values by result and check.
std::map<std::pair<Quantity, Check>, std::array<double, 4>> derived(const std::vector<Finding> &findings)
{
    std::map<std::pair<Quantity, Check>, std::array<double, 4>> out;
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
        {Q::Iripple, Check::DiscontinuousLoad}, {Q::Ipeak, Check::InductorRmsCurrent},
        {Q::DutyCycle, Check::SwitchingTimes},  {Q::DutyCycle, Check::InputCapacitorRms},
        {Q::Inductance, Check::StandardValue},  {Q::Inductance, Check::AudibleFrequency},
        {Q::Capacitance, Check::StandardValue}, {Q::Capacitance, Check::EsrLimit},
        {Q::Capacitance, Check::RmsRippleCurrent}};
    EXPECT_EQ(got, expected);
    EXPECT_DOUBLE_EQ(c.at({Q::Iripple, Check::DiscontinuousLoad})[0], 0.9);
    EXPECT_NEAR(c.at({Q::DutyCycle, Check::SwitchingTimes})[0], 33.333e-6, 1e-9);
    EXPECT_NEAR(c.at({Q::DutyCycle, Check::SwitchingTimes})[1], 33.333e-6, 1e-9);
    // √(Iout² + Iripple²/12) = √(36 + 1,8²/12) A; Iout·√(D(1 − D)) at D 0,5 is Iout/2.
    EXPECT_NEAR(c.at({Q::Ipeak, Check::InductorRmsCurrent})[0], 6.022, 0.0005);
    EXPECT_DOUBLE_EQ(c.at({Q::DutyCycle, Check::InputCapacitorRms})[0], 3.0);
    EXPECT_DOUBLE_EQ(c.at({Q::DutyCycle, Check::InputCapacitorRms})[1], 3.0);
    EXPECT_EQ(c.at({Q::Inductance, Check::StandardValue})[0], 220e-6);   // 222,222 µH
    EXPECT_EQ(c.at({Q::Inductance, Check::StandardValue})[1], 270e-6);
    EXPECT_EQ(c.at({Q::Capacitance, Check::StandardValue})[0], 68e-6);   // 75 µF
    EXPECT_EQ(c.at({Q::Capacitance, Check::StandardValue})[1], 82e-6);
    EXPECT_DOUBLE_EQ(c.at({Q::Capacitance, Check::EsrLimit})[0], 0.2 / 1.8);
    EXPECT_DOUBLE_EQ(c.at({Q::Capacitance, Check::RmsRippleCurrent})[0], 1.8 / std::sqrt(12.0));

    const auto t = derived(toroid({}));
    ASSERT_EQ(t.size(), 6u);
    const auto whole = t.at({Q::Turns, Check::WholeTurns});
    EXPECT_EQ(whole[0], 9);
    EXPECT_NEAR(whole[1], 220e-6 * 81 / (8.8530 * 8.8530), 0.05e-6);  // L ∝ N²
    EXPECT_NEAR(whole[2], 2.570 * 9 / 8.853, 0.001);                  // B ∝ N
    EXPECT_NEAR(t.at({Q::Turns, Check::InductanceFactor})[0], 220e-6 / (8.853 * 8.853), 0.005e-6);
    const auto field = t.at({Q::FluxDensity, Check::FieldStrength});
    EXPECT_NEAR(field[0], 929.7, 0.05);  // A/m
    EXPECT_NEAR(field[1], 11.68, 0.005);  // Oe

    // 8 A at 4 A/mm²: 2 mm², Ø 1,596 mm, the nominal 1,60 mm; 34 turns on
    // the 19 mm hole's circumference, so 9 turns take one layer.
    const auto wire = t.at({Q::Turns, Check::WireDiameter});
    EXPECT_DOUBLE_EQ(wire[0], 2e-6);
    EXPECT_NEAR(wire[1], 1.596e-3, 0.0005e-3);
    EXPECT_EQ(wire[2], 1.6e-3);
    const auto layers = t.at({Q::Turns, Check::WindingLayers});
    EXPECT_EQ(layers[0], 34);
    EXPECT_EQ(layers[1], 1);
    // 9 × (10,5 + 29 + π·1,6) mm of wire, 3,436 mΩ, 219,9 mW at 8 A.
    const auto length = t.at({Q::Turns, Check::WireLength});
    EXPECT_NEAR(length[0], 400.7e-3, 0.05e-3);
    EXPECT_NEAR(length[1], 3.436e-3, 0.0005e-3);
    EXPECT_NEAR(length[2], 219.9e-3, 0.05e-3);
}

TEST(DesignChecks, TheDefaultRingSaturatesAtTheCurrentItsWarningGives)
{
    using Q = Quantity;
    const std::vector<Finding> found = toroid({});
    const auto warning = std::find_if(found.begin(), found.end(),
                                      [](const Finding &f) { return f.check == Check::CoreSaturation; });
    ASSERT_NE(warning, found.end());
    EXPECT_EQ(warning->result, Q::FluxDensity);
    EXPECT_NEAR(warning->values[2], 933.8e-3, 0.05e-3);  // 8 A × 0,3 T / 2,570 T
    EXPECT_EQ(warning->values[3], 2200);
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
    const Row rows[] = {
        // Every result carries the warning: none.
        {"Vout > Vin", false, {{Q::Vout, "30"}}, {}},
        {"Vout = Vin", false, {{Q::Vout, "24"}}, {}},
        // D is not computed from Iout: it keeps its switching times, and its
        // input capacitor's current, which Iout not above zero leaves out.
        {"Iout negative: D's times", false, {{Q::IoutMax, "-6"}}, {{Q::DutyCycle, Check::SwitchingTimes}}},
        // L fails; the times need f above zero.
        {"f zero: D without its times", false, {{Q::Frequency, "0"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::Ipeak, Check::InductorRmsCurrent},
          {Q::DutyCycle, Check::InputCapacitorRms}}},
        // Warnings that leave the design standing keep the derived values.
        {"LIR 60 %: the high ratio keeps them", false, {{Q::Lir, "60"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::Ipeak, Check::InductorRmsCurrent},
          {Q::DutyCycle, Check::SwitchingTimes}, {Q::DutyCycle, Check::InputCapacitorRms},
          {Q::Inductance, Check::StandardValue}, {Q::Inductance, Check::AudibleFrequency},
          {Q::Capacitance, Check::StandardValue}, {Q::Capacitance, Check::EsrLimit},
          {Q::Capacitance, Check::RmsRippleCurrent}}},
        {"f at 20 kHz: not audible", false, {{Q::Frequency, "20"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::Ipeak, Check::InductorRmsCurrent},
          {Q::DutyCycle, Check::SwitchingTimes}, {Q::DutyCycle, Check::InputCapacitorRms},
          {Q::Inductance, Check::StandardValue}, {Q::Capacitance, Check::StandardValue},
          {Q::Capacitance, Check::EsrLimit}, {Q::Capacitance, Check::RmsRippleCurrent}}},
        // D 0,0625 shows «0,063»: two significant digits.
        {"Vin 16, Vout 1: D shown roughly", false, {{Q::VinMax, "16"}, {Q::Vout, "1"}},
         {{Q::Iripple, Check::DiscontinuousLoad}, {Q::Ipeak, Check::InductorRmsCurrent},
          {Q::DutyCycle, Check::PreciseValue}, {Q::DutyCycle, Check::SwitchingTimes},
          {Q::DutyCycle, Check::InputCapacitorRms}, {Q::Inductance, Check::StandardValue},
          {Q::Inductance, Check::AudibleFrequency}, {Q::Capacitance, Check::StandardValue},
          {Q::Capacitance, Check::EsrLimit}, {Q::Capacitance, Check::RmsRippleCurrent}}},
        {"L zero: none", true, {{Q::WantedInductance, "0"}}, {}},
        // B saturates and keeps H; N keeps its AL, and without a current no
        // whole-turn B and no wire.
        {"I zero: N's AL alone", true, {{Q::Current, "0"}}, {{Q::Turns, Check::InductanceFactor}}},
        {"I 0,93 A: B 0,299 T, the current it saturates at", true, {{Q::Current, "0,93"}},
         {{Q::Turns, Check::WholeTurns}, {Q::Turns, Check::InductanceFactor}, {Q::Turns, Check::WireDiameter},
          {Q::Turns, Check::WindingLayers}, {Q::Turns, Check::WireLength}, {Q::FluxDensity, Check::FieldStrength},
          {Q::FluxDensity, Check::SaturationCurrent}}},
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
            EXPECT_NEAR(precise->second[0], row.precise, row.precise * 1e-12) << row.name;
        }
    }
}

TEST(DesignChecks, StandardValuesAndWholeTurnsCompareAtTwelveDigits)
{
    struct Row {
        const char *name;
        double value, e12Below, e12, whole;
    };
    const Row rows[] = {
        {"exactly a standard value", 2.2, 2.2, 2.2, 3},
        {"a standard value with a rounding error", 2.2000000000000002, 2.2, 2.2, 3},
        {"a standard value a rounding error under", 2.1999999999999997, 2.2, 2.2, 3},
        {"a hair above a standard value", 2.2000001, 2.2, 2.7, 3},
        {"a hair under a standard value", 2.1999999, 1.8, 2.2, 3},
        {"8,3 goes to the next decade", 8.3, 8.2, 10, 9},
        {"past 8,2 by a little", 8.2000001, 8.2, 10, 9},
        {"100 stays", 100, 100, 100, 100},
        {"just under a decade", 0.99999999999999989, 1, 1, 1},
        {"under a decade by more", 0.9999, 0.82, 1, 1},
        {"222,222 µH", 222.222e-6, 220e-6, 270e-6, 1},
        {"75 µF", 75e-6, 68e-6, 82e-6, 1},
        {"whole turns with a rounding error", 9.000000000000002, 8.2, 10, 9},
        {"whole turns a hair under", 8.999999999999998, 8.2, 10, 9},
        {"8,853 turns", 8.853, 8.2, 10, 9},
        {"9,0000001 turns", 9.0000001, 8.2, 10, 10},
        {"small", 4.7e-12, 4.7e-12, 4.7e-12, 1},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(voltrane::e12AtOrBelow(row.value), row.e12Below) << row.name;
        EXPECT_EQ(voltrane::e12AtOrAbove(row.value), row.e12) << row.name;
        EXPECT_EQ(voltrane::wholeAtOrAbove(row.value), row.whole) << row.name;
    }
}

TEST(DesignChecks, WireDiametersAreTheR20NominalsAtOrAbove)
{
    struct Row {
        const char *name;
        double diameter, nominal;  // m
    };
    const Row rows[] = {
        {"exactly 1,60 mm", 1.6e-3, 1.6e-3},
        {"1,60 mm with a rounding error", 1.6000000000000001e-3, 1.6e-3},
        {"1,596 mm", 1.596e-3, 1.6e-3},
        {"a hair above 1,60 mm", 1.6000001e-3, 1.8e-3},
        {"1,12 mm", 1.12e-3, 1.12e-3},
        {"9,00 mm", 9e-3, 9e-3},
        {"past 9,00 mm: the next decade's 10,0", 9.0000001e-3, 10e-3},
        {"a rounding error under 1,00 mm", 0.99999999999999989e-3, 1e-3},
        {"0,95 mm", 0.95e-3, 1e-3},
        {"0,0501 mm", 0.0501e-3, 0.056e-3},
        {"5,00 mm", 5e-3, 5e-3},
    };
    for (const Row &row : rows)
        EXPECT_EQ(voltrane::r20AtOrAbove(row.diameter), row.nominal) << row.name;
}

TEST(DesignChecks, PowderCoresOnlyUpToTheirPermeability)
{
    EXPECT_TRUE(voltrane::inPowderRange(125));
    EXPECT_TRUE(voltrane::inPowderRange(300));
    EXPECT_TRUE(voltrane::inPowderRange(300.0000000000001));  // at 12 digits, 300
    EXPECT_FALSE(voltrane::inPowderRange(300.001));
    EXPECT_FALSE(voltrane::inPowderRange(2200));
}

// A ring's design as the checks get it, in SI units; N and B given, not computed.
struct Ring {
    double d1 = 20e-3, d2 = 10e-3, h = 10e-3, mu = 2000, l = 100e-6, i = 12, n = 9.5, b = 0.2;
};

std::vector<Finding> ringFindings(const Ring &r)
{
    using Q = Quantity;
    DesignValues v{};
    const auto set = [&](Q q, double x) { v[static_cast<std::size_t>(q)] = x; };
    set(Q::OuterDiameter, r.d1);
    set(Q::InnerDiameter, r.d2);
    set(Q::CoreHeight, r.h);
    set(Q::Permeability, r.mu);
    set(Q::WantedInductance, r.l);
    set(Q::Current, r.i);
    set(Q::Turns, r.n);
    set(Q::FluxDensity, r.b);
    return voltrane::checkToroid(v, {});
}

const Finding *findingOf(const std::vector<Finding> &found, Check check)
{
    for (const Finding &f : found)
        if (f.check == check)
            return &f;
    return nullptr;
}

// The current whose wire at 4 A/mm² is exactly this round diameter.
double currentFor(double diameter) { return voltrane::kWindingCurrentDensity * kPi * diameter * diameter / 4; }

TEST(DesignChecks, TheWindingFitsTheRingUpToItsLimits)
{
    // name | the ring's D2, I and N (the rest as Ring's) | whether the
    // winding is warned: its fill and the turns the layers hold (else ⌈N⌉) |
    // the nominal wire (0: none, several in parallel) | layers (0: not given)
    struct Row {
        const char *name;
        double d2, i, n;
        bool warned;
        double fill, held, nominal, layers;
    };
    const double d16 = currentFor(1.6e-3), d5 = currentFor(5e-3);
    const Row rows[] = {
        // 12 A: Ø 1,954 mm, the nominal 2,00; 10 turns in a 10 mm hole fill
        // 10 × 4 / 100 of it; 12 turns go on its circumference.
        {"fill 40 % exactly", 10e-3, 12, 9.5, false, 0.4, 10, 2e-3, 1},
        {"fill just above 40 %", 9.99e-3, 12, 9.5, true, 10 * 4 / (9.99 * 9.99), 10, 2e-3, 1},
        {"d exactly 1,60 mm", 10e-3, d16, 9.5, false, 10 * 2.56 / 100, 10, 1.6e-3, 1},
        {"d just above 1,60 mm", 10e-3, d16 * (1 + 1e-9), 9.5, false, 10 * 3.24 / 100, 10, 1.8e-3, 1},
        // 16 turns of 1,60 mm on 10 mm: π × 8,4 / 1,6 → 16, then π × 5,2 / 1,6 → 10.
        {"16 turns: one layer", 10e-3, d16, 15.5, true, 16 * 2.56 / 100, 16, 1.6e-3, 1},
        {"17 turns: two layers", 10e-3, d16, 16.5, true, 17 * 2.56 / 100, 17, 1.6e-3, 2},
        // A 5 mm hole: 6 turns of 1,60 mm, then π × 0,2 / 1,6 → none.
        {"a layer short of one turn", 5e-3, d16, 6.5, true, 7 * 2.56 / 25, 6, 1.6e-3, 0},
        // n₁ = ⌊π (2 − 1,6) / 1,6⌋ = 0: the wire does not pass the hole.
        {"n1 below one", 2e-3, d16, 9.5, true, 10 * 2.56 / 4, 0, 1.6e-3, 0},
        {"d exactly 5,00 mm", 60e-3, d5, 9.5, false, 10 * 25.0 / 3600, 10, 5e-3, 1},
        {"d above 5,00 mm: several wires", 60e-3, d5 * 1.01, 9.5, false, 0, 0, 0, 0},
    };
    for (const Row &row : rows) {
        Ring ring;
        ring.d2 = row.d2;
        ring.i = row.i;
        ring.n = row.n;
        const std::vector<Finding> found = ringFindings(ring);
        const Finding *warning = findingOf(found, Check::WindingDoesNotFit);
        const Finding *wire = findingOf(found, Check::WireDiameter);
        const Finding *parallel = findingOf(found, Check::ParallelWires);
        const Finding *layers = findingOf(found, Check::WindingLayers);
        EXPECT_EQ(warning != nullptr, row.warned) << row.name;
        if (warning) {
            EXPECT_NEAR(warning->values[0], row.fill, 1e-12) << row.name;
            EXPECT_EQ(warning->values[1], row.held) << row.name;
            EXPECT_EQ(warning->values[2], std::ceil(row.n)) << row.name;
        }
        if (row.nominal == 0) {
            EXPECT_EQ(wire, nullptr) << row.name;
            ASSERT_NE(parallel, nullptr) << row.name;
            EXPECT_DOUBLE_EQ(parallel->values[0], row.i / 4e6) << row.name;
            EXPECT_GT(parallel->values[1], 5e-3) << row.name;
            EXPECT_EQ(findingOf(found, Check::WireLength), nullptr) << row.name;
        } else {
            EXPECT_EQ(parallel, nullptr) << row.name;
            ASSERT_NE(wire, nullptr) << row.name;
            EXPECT_EQ(wire->values[2], row.nominal) << row.name;
            ASSERT_NE(findingOf(found, Check::WireLength), nullptr) << row.name;
        }
        EXPECT_EQ(layers ? layers->values[1] : 0, row.layers) << row.name;
    }
}

TEST(DesignChecks, TheWireLengthGoesRoundTheRingsSection)
{
    // 10 turns of 2,00 mm on 20 × 10 × 10 mm: 10 × (10 + 20 + 2π) mm.
    const std::vector<Finding> found = ringFindings({});
    const Finding *wire = findingOf(found, Check::WireLength);
    ASSERT_NE(wire, nullptr);
    const double length = 10 * (10 + 20 + 2 * kPi) * 1e-3;
    EXPECT_NEAR(wire->values[0], length, 1e-15);
    // 1/58 Ω·mm²/m over π mm².
    const double resistance = length / 58 / kPi;
    EXPECT_NEAR(wire->values[1], resistance, resistance * 1e-12);
    EXPECT_NEAR(wire->values[2], 144 * resistance, resistance * 1e-9);
}

TEST(DesignChecks, TheSaturationCurrentIsInTheWarningOrDerived)
{
    struct Row {
        const char *name;
        double b;
        bool warned;
        double current;  // A: 12 A × 0,3 T / B
    };
    const Row rows[] = {
        {"B 0,6 T: warned", 0.6, true, 6},
        {"B 0,3 T: at the threshold, not warned", 0.3, false, 12},
        {"B 0,3 T and a rounding error", 0.30000000000000004, false, 12},
        {"B 0,3000001 T: warned", 0.3000001, true, 12 * 0.3 / 0.3000001},
        {"B 0,2 T", 0.2, false, 18},
    };
    for (const Row &row : rows) {
        Ring ring;
        ring.b = row.b;
        const std::vector<Finding> found = ringFindings(ring);
        const Finding *warning = findingOf(found, Check::CoreSaturation);
        const Finding *derivedLine = findingOf(found, Check::SaturationCurrent);
        ASSERT_EQ(warning != nullptr, row.warned) << row.name;
        ASSERT_EQ(derivedLine != nullptr, !row.warned) << row.name;
        const double current = warning ? warning->values[2] : derivedLine->values[0];
        EXPECT_NEAR(current, row.current, row.current * 1e-12) << row.name;
    }
}

TEST(DesignChecks, TheConvertersInductorCarriedIntoTheRing)
{
    // The converter's L and Ipeak as it writes them, typed into the ring.
    std::map<Quantity, std::string> shown;
    Texts texts = with(kToroidDefaults, {{Quantity::WantedInductance, "222,222"}, {Quantity::Current, "6,900"}});
    voltrane::calcToroidWithValues([&](Quantity q) { return u32(texts.at(q)); }, U',',
                                   [&](Quantity q, const std::u32string &text) { shown[q] = voltrane::toUtf8(text); },
                                   [](Quantity, double) {});
    EXPECT_EQ(shown, (std::map<Quantity, std::string>{{Quantity::Turns, "8,898"}, {Quantity::FluxDensity, "2,228"}}));
}

TEST(FormatSignificant, FourDigitsInFixedPointWithTheSeparator)
{
    struct Row {
        double value;
        int digits;
        char32_t sep;
        const char *expected;
    };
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
