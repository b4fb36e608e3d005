#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/catalogue.h"
#include "calc/checks.h"
#include "calc/compare.h"
#include "calc/constants.h"
#include "calc/fieldnumber.h"
#include "calc/ringdesign.h"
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

constexpr double kPi = static_cast<double>(voltrane::kPi);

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
    return checked(
        voltrane::calcToroidWithValues, [](const DesignValues &values) { return voltrane::checkToroid(values, {}); },
        with(kToroidDefaults, changes));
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
        // B 0,949 T either way: the ferrites' threshold only above a powder's µ.
        {"µ 300: a powder's, no ferrite warning", true, {{Q::Permeability, "300"}}, {}},
        {"µ 300,001: the ferrites' 0,3 T", true, {{Q::Permeability, "300,001"}},
         {{Q::FluxDensity, {on(Check::CoreSaturation, Q::FluxDensity)}}}},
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
    ASSERT_EQ(t.size(), 8u);
    const auto whole = t.at({Q::Turns, Check::WholeTurns});
    EXPECT_EQ(whole[0], 9);
    EXPECT_NEAR(whole[1], 220e-6 * 81 / (8.8530 * 8.8530), 0.05e-6);  // L ∝ N²
    EXPECT_NEAR(whole[2], 2.570 * 9 / 8.853, 0.001);                  // B ∝ N
    EXPECT_NEAR(t.at({Q::Turns, Check::InductanceFactor})[0], 220e-6 / (8.853 * 8.853), 0.005e-6);
    const auto field = t.at({Q::FluxDensity, Check::FieldStrength});
    EXPECT_NEAR(field[0], 929.7, 0.05);  // A/m
    EXPECT_NEAR(field[1], 11.68, 0.005);  // Oe

    // 8 A as typed, a DC current, at 4 A/mm²: 2 mm², Ø 1,596 mm, the nominal
    // 1,60 mm, 1,670 mm over its enamel; ⌊π / arcsin(1,67 / 17,33)⌋ = 32
    // turns on the 19 mm hole's wall, so 9 turns take one layer.
    EXPECT_EQ(t.at({Q::Turns, Check::WireCurrent}), (std::array<double, 4>{8, 0}));
    const auto wire = t.at({Q::Turns, Check::WireDiameter});
    EXPECT_DOUBLE_EQ(wire[0], 2e-6);
    EXPECT_NEAR(wire[1], 1.596e-3, 0.0005e-3);
    EXPECT_EQ(wire[2], 1.6e-3);
    EXPECT_EQ(wire[3], 1.67e-3);
    const auto layers = t.at({Q::Turns, Check::WindingLayers});
    EXPECT_EQ(layers[0], 32);
    EXPECT_EQ(layers[1], 1);
    EXPECT_EQ(layers[2], 9);
    EXPECT_NEAR(layers[3], 9 * 1.67 * 1.67 / (19 * 19), 1e-15);
    // 9 × (10,5 + 29 + π·1,67) mm of wire, 3,453 mΩ at 20 °C, 4,539 mΩ at
    // 100 °C, 290,5 mW at 8 A.
    const auto length = t.at({Q::Turns, Check::WireLength});
    EXPECT_NEAR(length[0], 9 * (10.5 + 29 + kPi * 1.67) * 1e-3, 1e-15);
    EXPECT_NEAR(length[1], 3.453e-3, 0.0005e-3);
    EXPECT_NEAR(length[2], length[1] * (1 + 0.00393 * 80), 1e-15);
    EXPECT_NEAR(length[3], 290.5e-3, 0.05e-3);
    // Copper alone, without a core loss: a lower bound, over the ring's
    // 30,09 cm² (π(29,5² − 19²)/2 + π·48,5·14,5 mm²).
    const auto rise = t.at({Q::Turns, Check::TemperatureRise});
    EXPECT_NEAR(rise[0], 6.611, 0.0005);
    EXPECT_EQ(rise[1], length[3]);
    EXPECT_NEAR(rise[2], (kPi * (29.5 * 29.5 - 19 * 19) / 2 + kPi * 48.5 * 14.5) * 1e-6, 1e-15);
    EXPECT_EQ(rise[3], 1);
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
         {{Q::Turns, Check::WholeTurns}, {Q::Turns, Check::InductanceFactor}, {Q::Turns, Check::WireCurrent},
          {Q::Turns, Check::WireDiameter}, {Q::Turns, Check::WindingLayers}, {Q::Turns, Check::WireLength},
          {Q::Turns, Check::TemperatureRise}, {Q::FluxDensity, Check::FieldStrength},
          {Q::FluxDensity, Check::SaturationCurrent}}},
        // No material known and µ a powder's: its note instead of the ferrites' threshold.
        {"µ 300: a powder's note on B", true, {{Q::Permeability, "300"}},
         {{Q::Turns, Check::WholeTurns}, {Q::Turns, Check::InductanceFactor}, {Q::Turns, Check::WireCurrent},
          {Q::Turns, Check::WireDiameter}, {Q::Turns, Check::WindingLayers}, {Q::Turns, Check::WireLength},
          {Q::Turns, Check::TemperatureRise}, {Q::FluxDensity, Check::FieldStrength},
          {Q::FluxDensity, Check::PowderPermeability}}},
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
        EXPECT_EQ(voltrane::e12Down(row.value), row.e12Below) << row.name;
        EXPECT_EQ(voltrane::e12Up(row.value), row.e12) << row.name;
        EXPECT_EQ(voltrane::wholeUp(row.value), row.whole) << row.name;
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
        EXPECT_EQ(voltrane::r20Up(row.diameter), row.nominal) << row.name;
}

TEST(DesignChecks, PowderCoresOnlyUpToTheirPermeability)
{
    EXPECT_TRUE(voltrane::inPowderRange(125));
    EXPECT_TRUE(voltrane::inPowderRange(300));
    EXPECT_TRUE(voltrane::inPowderRange(300.0000000000001));  // at 12 digits, 300
    EXPECT_FALSE(voltrane::inPowderRange(300.001));
    EXPECT_FALSE(voltrane::inPowderRange(2200));
}

// A ring's design as the checks get it, in SI units: N as given, L the
// ideal ring's for it (so that the checks' whole turns are ⌈N⌉), B given.
struct Ring {
    double d1 = 20e-3, d2 = 10e-3, h = 10e-3, mu = 2000, i = 12, n = 9.5, b = 0.2;
};

// The ideal ring's inductance factor μ0·μ·h·ln(D1/D2) / 2π.
double factorOf(const Ring &r) { return voltrane::kMu0 * r.mu * r.h * std::log(r.d1 / r.d2) / (2 * kPi); }

// B as the calculation gives it, on the mean path with N unrounded.
double meanPathFlux(const Ring &r) { return r.mu * voltrane::kMu0 * r.n * r.i / (kPi * (r.d1 + r.d2) / 2); }

std::vector<Finding> ringFindings(const Ring &r, const voltrane::RingContext &context = {})
{
    using Q = Quantity;
    DesignValues v{};
    const auto set = [&](Q q, double x) { v[static_cast<std::size_t>(q)] = x; };
    set(Q::OuterDiameter, r.d1);
    set(Q::InnerDiameter, r.d2);
    set(Q::CoreHeight, r.h);
    set(Q::Permeability, r.mu);
    set(Q::WantedInductance, factorOf(r) * r.n * r.n);
    set(Q::Current, r.i);
    set(Q::Turns, r.n);
    set(Q::FluxDensity, r.b);
    return voltrane::checkToroid(v, context);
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
    // name | the ring's D1, D2, I and N (the rest as Ring's) | whether the
    // winding is warned: its fill (of the wire over its enamel) and the
    // turns the layers hold (else ⌈N⌉) | the nominal copper (0: none,
    // several in parallel) | layers (0: not given)
    struct Row {
        const char *name;
        double d1, d2, i, n;
        bool warned;
        double fill, held, copper, layers;
    };
    const double d16 = currentFor(1.6e-3), d5 = currentFor(5e-3);
    // Over their enamel (grade 1): 1,60 mm is 1,670, 1,80 is 1,872, 2,00 is 2,074, 5,00 is 5,093.
    const double o16 = 1.67, o18 = 1.872, o20 = 2.074, o50 = 5.093;
    const Row rows[] = {
        // 12 A: Ø 1,954 mm, the nominal 2,00; 10 turns in a hole of 5 × 2,074 mm fill 40 % of it.
        {"fill 40 % exactly", 20e-3, 10.37e-3, 12, 9.5, false, 0.4, 10, 2e-3, 1},
        {"fill just above 40 %", 20e-3, 10.36e-3, 12, 9.5, true, 10 * o20 * o20 / (10.36 * 10.36), 10, 2e-3, 1},
        {"copper exactly 1,60 mm", 20e-3, 10e-3, d16, 9.5, false, 10 * o16 * o16 / 100, 10, 1.6e-3, 1},
        {"copper just above 1,60 mm", 20e-3, 10e-3, d16 * (1 + 1e-9), 9.5, false, 10 * o18 * o18 / 100, 10, 1.8e-3,
         1},
        // 1,670 mm in a 10 mm hole: ⌊π / arcsin(1,67 / 8,33)⌋ = 15 turns, then
        // ⌊π / arcsin(1,67 / 4,99)⌋ = 9, then one across the middle (0 < 1,65 < 1,67 mm).
        {"14 turns: one layer", 20e-3, 10e-3, d16, 13.5, false, 14 * o16 * o16 / 100, 14, 1.6e-3, 1},
        {"16 turns: two layers", 20e-3, 10e-3, d16, 15.5, true, 16 * o16 * o16 / 100, 16, 1.6e-3, 2},
        {"25 turns: the third layer's one turn", 20e-3, 10e-3, d16, 24.5, true, 25 * o16 * o16 / 100, 25, 1.6e-3, 3},
        {"26 turns: the hole holds 25", 20e-3, 10e-3, d16, 25.5, true, 26 * o16 * o16 / 100, 25, 1.6e-3, 0},
        // A 2 mm hole: D_1 = 0,33 mm, one turn across it.
        {"a hole a little wider than the wire: one turn", 20e-3, 2e-3, d16, 9.5, true, 10 * o16 * o16 / 4, 1,
         1.6e-3, 0},
        {"the wire as wide as the hole does not pass", 20e-3, 1.67e-3, d16, 9.5, true, 10, 0, 1.6e-3, 0},
        {"copper exactly 5,00 mm", 100e-3, 60e-3, d5, 9.5, false, 10 * o50 * o50 / 3600, 10, 5e-3, 1},
        {"copper above 5,00 mm: several wires", 100e-3, 60e-3, d5 * 1.01, 9.5, false, 0, 0, 0, 0},
        // 5,50 mm of copper, as one bare conductor: 10 turns fill 10 × 5,5² / 25² of a 25 mm hole.
        {"several wires past 40 % of the hole", 100e-3, 25e-3, d5 * 1.21, 9.5, true, 10 * 5.5 * 5.5 / 625, 10, 0,
         0},
        // Its layers hold 10 + 4 turns (D_2 = 8,5 mm), a third none (D_3 < 0).
        {"several wires a layer short", 100e-3, 25e-3, d5 * 1.21, 14.5, true, 15 * 5.5 * 5.5 / 625, 14, 0, 0},
    };
    for (const Row &row : rows) {
        Ring ring;
        ring.d1 = row.d1;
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
            EXPECT_EQ(warning->values[3], row.copper == 0 ? 2 : 0) << row.name;  // 2: wires in parallel
        }
        if (row.copper == 0) {
            EXPECT_EQ(wire, nullptr) << row.name;
            ASSERT_NE(parallel, nullptr) << row.name;
            EXPECT_DOUBLE_EQ(parallel->values[0], row.i / 4e6) << row.name;
            EXPECT_GT(parallel->values[1], 5e-3) << row.name;
            EXPECT_EQ(findingOf(found, Check::WireLength), nullptr) << row.name;
            EXPECT_EQ(findingOf(found, Check::TemperatureRise), nullptr) << row.name;
        } else {
            EXPECT_EQ(parallel, nullptr) << row.name;
            ASSERT_NE(wire, nullptr) << row.name;
            EXPECT_EQ(wire->values[2], row.copper) << row.name;
            ASSERT_NE(findingOf(found, Check::WireLength), nullptr) << row.name;
        }
        EXPECT_EQ(layers ? layers->values[1] : 0, row.layers) << row.name;
        if (layers) {
            EXPECT_NEAR(layers->values[3], row.fill, 1e-12) << row.name;
        }
    }
}

// Past the thickest round wire the winding is several wires in parallel,
// figured as one bare conductor: the checks warn of its fit and its heat as
// the picker judges them (ringdesign.h's problem), saying the wires are in
// parallel.
TEST(DesignChecks, WiresInParallelAreWarnedOfAsThePickerJudgesThem)
{
    using voltrane::RingProblem;
    const double d5 = currentFor(5e-3);
    struct Row {
        const char *name;
        double d2, i, n;
        RingProblem problem;
        bool fits, hot;
    } const rows[] = {
        {"fits and keeps cool", 60e-3, d5 * 1.01, 9.5, RingProblem::None, true, false},
        {"past 40 % of the hole", 25e-3, d5 * 1.21, 9.5, RingProblem::FillTooHigh, false, false},
        {"a layer short", 25e-3, d5 * 1.21, 14.5, RingProblem::LayersDoNotHold, false, true},
        {"too hot", 60e-3, d5 * 1.01, 29.5, RingProblem::TooHot, true, true},
    };
    for (const Row &row : rows) {
        Ring ring;
        ring.d1 = 100e-3;
        ring.d2 = row.d2;
        ring.i = row.i;
        ring.n = row.n;
        voltrane::RingDesignInput in;
        in.d1 = ring.d1;
        in.d2 = ring.d2;
        in.h = ring.h;
        in.mu = ring.mu;
        in.inductance = factorOf(ring) * ring.n * ring.n;
        in.current = ring.i;
        const voltrane::RingDesign design = voltrane::designRing(in);
        EXPECT_EQ(design.wireCopper, 0) << row.name;
        EXPECT_EQ(design.problem, row.problem) << row.name;
        const std::vector<Finding> found = ringFindings(ring);
        ASSERT_NE(findingOf(found, Check::ParallelWires), nullptr) << row.name;
        const Finding *fit = findingOf(found, Check::WindingDoesNotFit), *hot = findingOf(found, Check::TooHot);
        EXPECT_EQ(fit == nullptr, row.fits) << row.name;
        if (fit) {
            EXPECT_EQ(fit->values[3], 2) << row.name;
        }
        ASSERT_EQ(hot != nullptr, row.hot) << row.name;
        if (hot) {
            EXPECT_NEAR(hot->values[0], design.temperatureRise, 1e-9) << row.name;
            EXPECT_GT(hot->values[0], 40) << row.name;
            EXPECT_EQ(hot->values[1], 1) << row.name;  // no core loss known
            EXPECT_EQ(hot->values[2], 1) << row.name;  // wires in parallel
        }
    }
}

// Layer k's wires lie on the circle D_k = D2 − (2k − 1)·d and hold
// ⌊π / arcsin(d/D_k)⌋ turns: two at D_1 = d, one just below it.
TEST(DesignChecks, TheFirstLayersTurnsByTheChordRule)
{
    const double o14 = 1.468e-3;  // 1,40 mm for 6,022 A, over its enamel
    struct Row {
        const char *name;
        double hole;
        double firstLayer;
    } const rows[] = {
        {"D_1 = d: two turns", 2 * o14, 2},
        {"D_1 = d at 12 digits", 2 * o14 * (1 + 1e-14), 2},
        {"D_1 just below d: one across the middle", 2 * o14 * (1 - 1e-10), 1},
        {"arcsin(d/D_1) = π/3: three", o14 + 2 * o14 / std::sqrt(3.0), 3},
    };
    for (const Row &row : rows) {
        Ring ring;
        ring.d2 = row.hole;
        ring.i = 6.022;
        ring.n = 1;
        const std::vector<Finding> found = ringFindings(ring);
        const Finding *layers = findingOf(found, Check::WindingLayers);
        ASSERT_NE(layers, nullptr) << row.name;
        EXPECT_EQ(layers->values[0], row.firstLayer) << row.name;
        EXPECT_EQ(findingOf(found, Check::WireDiameter)->values[3], o14) << row.name;
    }
}

// A winding of more than 1 000 layers is not wound, even where the hole has room.
TEST(DesignChecks, AWindingOfAThousandLayersAndOneMore)
{
    Ring ring;
    ring.d1 = 2;
    ring.d2 = 1;
    ring.h = 0.1;
    ring.mu = 1;
    ring.i = 0.02;
    const double d = 0.117e-3;  // the thinnest wire of the table, 0,1 mm over its enamel
    double turns = 0;
    for (int k = 1; k <= 1000; ++k)
        turns += std::floor(kPi / std::asin(d / (ring.d2 - (2 * k - 1) * d)));
    ring.n = turns;
    std::vector<Finding> found = ringFindings(ring);
    ASSERT_NE(findingOf(found, Check::WindingLayers), nullptr);
    EXPECT_EQ(findingOf(found, Check::WindingLayers)->values[1], 1000);
    EXPECT_EQ(findingOf(found, Check::WindingDoesNotFit), nullptr);
    ring.n = turns + 1;
    found = ringFindings(ring);
    EXPECT_EQ(findingOf(found, Check::WindingLayers), nullptr);
    const Finding *warning = findingOf(found, Check::WindingDoesNotFit);
    ASSERT_NE(warning, nullptr);
    EXPECT_LT(warning->values[0], 0.4);
    EXPECT_EQ(warning->values[1], turns + 1);  // the hole has room for them
    EXPECT_EQ(warning->values[3], 1);
}

TEST(DesignChecks, TheWireLengthGoesRoundTheRingsSection)
{
    // 10 turns of 2,00 mm (2,074 over its enamel) on 20 × 10 × 10 mm, one
    // layer of at most 11: 10 × (10 + 20 + π·2,074) mm.
    const std::vector<Finding> found = ringFindings({});
    const Finding *wire = findingOf(found, Check::WireLength);
    ASSERT_NE(wire, nullptr);
    const double length = 10 * (10 + 20 + 2.074 * kPi) * 1e-3;
    EXPECT_NEAR(wire->values[0], length, 1e-15);
    // 1/58 Ω·mm²/m over π mm², at 20 °C; 1 + 0,00393 × 80 times that at 100 °C.
    const double resistance = length / 58 / kPi, hot = resistance * (1 + 0.00393 * 80);
    EXPECT_NEAR(wire->values[1], resistance, resistance * 1e-12);
    EXPECT_NEAR(wire->values[2], hot, hot * 1e-12);
    EXPECT_NEAR(wire->values[3], 144 * hot, hot * 1e-9);
}

// ---- The ring's known material and the carried design ------------------------

using voltrane::CarriedDesign;
using voltrane::Material;
using voltrane::MaterialKind;
using voltrane::RingContext;

// A catalogue ring of a material, of this size, without coating data.
voltrane::Ring knownRing(const Material *material, const Ring &size)
{
    voltrane::Ring ring{};
    ring.maker = "Test";
    ring.partNumber = "TEST";
    ring.material = material;
    ring.d1 = size.d1;
    ring.d2 = size.d2;
    ring.h = size.h;
    ring.coating = "";
    ring.basis = voltrane::DimsBasis::Nominal;
    return ring;
}

// The size of 0077083A7 (Kool Mµ 60), bare, as the picker writes it into the fields.
Ring koolMuSize(double current, double inductance)
{
    Ring r;
    r.d1 = 39.88e-3;
    r.d2 = 24.13e-3;
    r.h = 14.48e-3;
    r.mu = 60;
    r.i = current;
    r.n = std::sqrt(inductance / factorOf(r));
    r.b = meanPathFlux(r);
    return r;
}

// The converter's defaults (24 V to 12 V, 6 A, LIR 30 %, 15 kHz) as its
// results carry them: f, Iripple, Iout, IL,rms and its exact L.
CarriedDesign defaultConverter()
{
    return {15e3, 1.8, 6, std::sqrt(6.0 * 6.0 + 1.8 * 1.8 / 12), 12.0 * 12.0 / (24.0 * 15e3 * 0.3 * 6)};
}

std::set<Check> checksOf(const std::vector<Finding> &found)
{
    std::set<Check> out;
    for (const Finding &f : found)
        out.insert(f.check);
    return out;
}

bool has(const std::vector<Finding> &found, Check check) { return findingOf(found, check) != nullptr; }

// A ring the table gives by its after-finish envelope only: the picker's
// first rule, and a warning on N once taken (its AL comes out 20–30 % high);
// a ring with its bare core gives none.
TEST(DesignChecks, AKnownRingOfItsEnvelopeOnlyIsWarnedOf)
{
    const voltrane::Ring *envelope = voltrane::findRing("C058270A2");
    const voltrane::Ring *bare = voltrane::findRing("0077083A7");
    ASSERT_NE(envelope, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(envelope->basis, voltrane::DimsBasis::CoatedEnvelope);
    ASSERT_EQ(bare->basis, voltrane::DimsBasis::BareCoated);
    voltrane::Ring nominal = *envelope;
    nominal.basis = voltrane::DimsBasis::Nominal;
    struct Row {
        const char *name;
        const voltrane::Ring *ring;
        bool warned;
    } const rows[] = {
        {"the envelope only", envelope, true},
        {"the same size given as nominal", &nominal, false},
        {"a bare core with its coated limits", bare, false},
        {"no ring known", nullptr, false},
    };
    for (const Row &row : rows) {
        const voltrane::Ring &size = row.ring ? *row.ring : *envelope;
        Ring r;
        r.d1 = size.d1;
        r.d2 = size.d2;
        r.h = size.h;
        r.mu = size.material->muI;
        r.i = 0.5;
        r.n = 20.5;
        r.b = meanPathFlux(r);
        const std::vector<Finding> found = ringFindings(r, {row.ring, std::nullopt});
        const Finding *warning = findingOf(found, Check::EnvelopeOnly);
        ASSERT_EQ(warning != nullptr, row.warned) << row.name;
        if (warning) {
            EXPECT_EQ(warning->result, Quantity::Turns) << row.name;
            EXPECT_EQ(warning->material, envelope->material) << row.name;
        }
        // A warning of a figure, not of an invalid design: N keeps its derived values.
        EXPECT_TRUE(has(found, Check::InductanceFactor)) << row.name;
        EXPECT_EQ(voltrane::designRing(voltrane::ringInput(size, factorOf(r) * 400, 0.5, std::nullopt)).problem ==
                      voltrane::RingProblem::NoBareDimensions,
                  row.ring == envelope || !row.ring)
            << row.name;
    }
}

// A ferrite's design limit: B = μ0·μ·N·I/l_e at the whole turns against 80 %
// of its Bsat at 100 °C, in place of the 0,3 T threshold.
TEST(DesignChecks, AKnownFerriteIsHeldToEightyPercentOfItsHotBsat)
{
    const Material ferrite{"Test", "F", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200};
    Ring r;
    r.d1 = 40e-3;
    r.d2 = 24e-3;
    r.h = 16e-3;
    r.n = 5;
    const voltrane::Ring known = knownRing(&ferrite, r);
    const double path = kPi * (40 - 24) * 1e-3 / std::log(40.0 / 24);
    const double atLimit = 0.8 * 0.4 * path / (voltrane::kMu0 * 2000 * 5);
    struct Row {
        const char *name;
        double current;
        bool past;
    } const rows[] = {
        {"just below the limit", atLimit * (1 - 1e-10), false},
        {"at it within 12 digits", atLimit * (1 + 1e-13), false},
        {"just above it", atLimit * (1 + 1e-10), true},
    };
    for (const Row &row : rows) {
        r.i = row.current;
        r.b = meanPathFlux(r);  // 0,313 T on the mean path: past the ferrites' 0,3 T
        SCOPED_TRACE(row.name);
        const std::vector<Finding> found = ringFindings(r, {&known, std::nullopt});
        EXPECT_FALSE(has(found, Check::CoreSaturation));
        EXPECT_FALSE(has(found, Check::SaturationCurrent));
        const Finding *warning = findingOf(found, Check::FerriteSaturation);
        const Finding *line = findingOf(found, Check::FerriteLimitCurrent);
        ASSERT_EQ(warning != nullptr, row.past);
        ASSERT_EQ(line != nullptr, !row.past);
        const Finding &f = warning ? *warning : *line;
        EXPECT_EQ(f.result, Quantity::FluxDensity);
        EXPECT_EQ(f.material, &ferrite);
        if (warning) {
            EXPECT_NEAR(f.values[0], 0.32 * row.current / atLimit, 1e-12);
            EXPECT_EQ(f.values[1], 0.8 * 0.4);
            EXPECT_NEAR(f.values[2], atLimit, atLimit * 1e-12);
        } else {
            EXPECT_NEAR(f.values[0], atLimit, atLimit * 1e-12);
            EXPECT_EQ(f.values[1], 0.8 * 0.4);
            EXPECT_NEAR(f.values[2], 0.32 * row.current / atLimit, 1e-12);
        }
        EXPECT_EQ(f.values[3], 5);
        // Without the material the same ring is held to the ferrites' 0,3 T.
        const std::vector<Finding> unknown = ringFindings(r);
        EXPECT_TRUE(has(unknown, Check::CoreSaturation));
        EXPECT_FALSE(has(unknown, Check::FerriteSaturation) || has(unknown, Check::FerriteLimitCurrent));
    }
}

// A powder: its bias-aware turns, and a warning once less than half its
// permeability is left at I; no ferrite words.
TEST(DesignChecks, AKnownPowderKeepsAtLeastHalfItsPermeability)
{
    const voltrane::Ring *ring = voltrane::findRing("0077083A7");
    ASSERT_NE(ring, nullptr);
    const Material &koolMu = *ring->material;
    // μ/μi = 1/2 where b·H^c = 1 (a = 1); 100 turns at the current that puts them there.
    const double half = std::pow(1 / koolMu.biasB, 1 / koolMu.biasC);
    const double path = voltrane::effectivePath(ring->d1, ring->d2);
    const double current = half * path / 100;
    const double wanted = 0.5 * 100 * 100 * voltrane::inductanceFactor(ring->d1, ring->d2, ring->h, 60);
    struct Row {
        const char *name;
        double current, turns;
        bool lost;
    } const rows[] = {
        {"just below", current * (1 - 1e-10), 100, false},
        {"half left", current, 100, false},
        {"just above: 100 turns miss L, and 101 keep less than half", current * (1 + 1e-10), 101, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Finding> found = ringFindings(koolMuSize(row.current, wanted), {ring, std::nullopt});
        const std::set<Check> checks = checksOf(found);
        for (Check ferriteWords : {Check::CoreSaturation, Check::SaturationCurrent, Check::FerriteSaturation,
                                   Check::FerriteLimitCurrent, Check::PowderPermeability, Check::WholeTurns})
            EXPECT_EQ(checks.count(ferriteWords), 0u) << ferriteWords;
        const Finding *turns = findingOf(found, Check::BiasedTurns);
        const Finding *field = findingOf(found, Check::BiasedField);
        ASSERT_NE(turns, nullptr);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(turns->values[0], row.turns);
        EXPECT_NEAR(turns->values[1], 0.5, 0.005);
        EXPECT_GE(turns->values[2], wanted * (1 - 1e-12));
        EXPECT_NEAR(turns->values[2], turns->values[3] * turns->values[1], 1e-18);
        EXPECT_EQ(turns->material, &koolMu);
        EXPECT_NEAR(field->values[0], row.turns * row.current / path, 1e-9);
        EXPECT_NEAR(field->values[2], voltrane::kMu0 * 60 * turns->values[1] * row.turns * row.current / path,
                    1e-15);
        EXPECT_EQ(field->values[3], row.turns);
        const Finding *lost = findingOf(found, Check::PermeabilityLost);
        ASSERT_EQ(lost != nullptr, row.lost);
        if (lost) {
            EXPECT_EQ(lost->result, Quantity::FluxDensity);
            EXPECT_LT(lost->values[0], 0.5);
            EXPECT_EQ(lost->values[3], 101);
        }
    }
}

// With c > 2 a powder's L(N) has a largest value; a wanted L past it is held
// by no whole turns.
TEST(DesignChecks, NoWholeTurnsKeepLPastThePeakOfASteepFit)
{
    const Material steep{"Test", "Steep", MaterialKind::OtherPowder, 60, "60", false, 0, 1, 500,
                         true, 1, 1e-9, 3};
    const Ring size = koolMuSize(6.9, 1e-6);
    const voltrane::Ring known = knownRing(&steep, size);
    const double path = voltrane::effectivePath(size.d1, size.d2);
    const auto inductanceAt = [&](double n) {
        return voltrane::inductanceFactor(size.d1, size.d2, size.h, 60) * n * n *
               voltrane::permeabilityLeft(steep, n * 6.9 / path);
    };
    double best = 1;
    for (double n = 1; n < 1000; ++n)
        if (inductanceAt(n) > inductanceAt(best))
            best = n;
    const double most = inductanceAt(best);
    for (const auto &[wanted, none] : {std::pair{most, false}, std::pair{most * (1 + 1e-10), true}}) {
        SCOPED_TRACE(none ? "just past the most" : "the most");
        const std::vector<Finding> found = ringFindings(koolMuSize(6.9, wanted), {&known, std::nullopt});
        const Finding *warning = findingOf(found, Check::NoWholeTurns);
        ASSERT_EQ(warning != nullptr, none);
        EXPECT_EQ(findingOf(found, Check::BiasedTurns)->values[0], best);
        if (warning) {
            EXPECT_EQ(warning->result, Quantity::Turns);
            EXPECT_EQ(warning->values[0], best);
            EXPECT_NEAR(warning->values[1], most, most * 1e-12);
            EXPECT_NEAR(warning->values[2], wanted, wanted * 1e-12);
            EXPECT_EQ(warning->material, &steep);
        }
    }
}

// Whole turns that give L more than 20 % above the wanted.
TEST(DesignChecks, WholeTurnsMoreThanTwentyPercentAboveTheWantedL)
{
    Ring r = koolMuSize(1, 1e-6);
    const double factor = factorOf(r);
    struct Row {
        const char *name;
        double wanted;
        double turns;
        bool over;
    } const rows[] = {
        {"10 turns 20 % above", factor * 100 / 1.2, 10, false},
        {"just more than 20 % above", factor * 100 / 1.2 * (1 - 1e-10), 10, true},
        {"N 0,311: one turn, ten times the L", factor * 0.311 * 0.311, 1, true},
    };
    for (const Row &row : rows) {
        r.n = std::sqrt(row.wanted / factor);
        const std::vector<Finding> found = ringFindings(r);
        const Finding *warning = findingOf(found, Check::TooManyTurns);
        ASSERT_EQ(warning != nullptr, row.over) << row.name;
        EXPECT_EQ(findingOf(found, Check::WholeTurns)->values[0], row.turns) << row.name;
        if (warning) {
            EXPECT_EQ(warning->values[0], row.turns) << row.name;
            EXPECT_NEAR(warning->values[1] / warning->values[2], row.turns * row.turns / (r.n * r.n), 1e-9)
                << row.name;
        }
    }
    // A powder's bias-aware turns as well: 1 µH at 0,1 A on 0077083A7 takes 4 turns, 1,40 µH.
    const std::vector<Finding> powder =
        ringFindings(koolMuSize(0.1, 1e-6), {voltrane::findRing("0077083A7"), std::nullopt});
    ASSERT_TRUE(has(powder, Check::TooManyTurns));
    EXPECT_EQ(findingOf(powder, Check::TooManyTurns)->values[0], 4);
}

// ΔT past 40 K; the carried design's core loss (linear in the flux swing here) brings it there.
TEST(DesignChecks, ARingRunningHotterThanFortyKelvin)
{
    const voltrane::Ring &stock = *voltrane::findRing("0077083A7");
    const voltrane::LossFit linear{false, 0, false, 0, 1e3, 1, 1};
    Material material = *stock.material;
    material.fits = &linear;
    material.fitCount = 1;
    voltrane::Ring ring = stock;
    ring.material = &material;
    const Ring size = koolMuSize(6.9, 222.222e-6);
    const voltrane::RingDesign first =
        voltrane::designRing(voltrane::ringInput(ring, factorOf(size) * size.n * size.n, 6.9, defaultConverter()));
    ASSERT_TRUE(first.hasCoreLoss);
    const double loss40 = std::pow(40, 1 / 0.833) * first.surface * 1e4 / 1e3;  // W
    const double ripple40 = 1.8 * (loss40 - first.copperLoss) / first.coreLoss;
    for (const auto &[ripple, hot] : {std::pair{ripple40 * (1 - 1e-10), false}, std::pair{ripple40, false},
                                      std::pair{ripple40 * (1 + 1e-10), true}}) {
        CarriedDesign carried = defaultConverter();
        carried.iripple = ripple;
        const std::vector<Finding> found = ringFindings(size, {&ring, carried});
        const Finding *rise = findingOf(found, Check::TemperatureRise);
        const Finding *warning = findingOf(found, Check::TooHot);
        ASSERT_NE(rise, nullptr) << ripple;
        EXPECT_NEAR(rise->values[0], 40, 1e-8) << ripple;
        EXPECT_EQ(rise->values[3], 0) << ripple;
        EXPECT_NEAR(rise->values[1], first.copperLoss + first.coreLoss * ripple / 1.8, 1e-9) << ripple;
        ASSERT_EQ(warning != nullptr, hot) << ripple;
        if (warning) {
            EXPECT_EQ(warning->values[1], 0);
        }
    }
}

// The core loss where a fit's range holds f (fmin ≤ f < fmax, the top of the
// highest range included); without it ΔT is a lower bound.
TEST(DesignChecks, TheCoreLossOnlyWhereALossFitHoldsTheFrequency)
{
    const voltrane::LossFit ranges[] = {
        {true, 1e3, true, 1e4, 1, 1, 2},
        {true, 1e4, true, 1e5, 2, 1, 2},
    };
    const Material ferrite{"Test", "R", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200,
                           false, 0, 0, 0, ranges, 2};
    Ring r;
    r.i = 0.1;
    const voltrane::Ring known = knownRing(&ferrite, r);
    struct Row {
        const char *name;
        double frequency;
        bool loss;
    } const rows[] = {
        {"just below the lowest fmin", 1e3 * (1 - 1e-10), false},
        {"at fmin", 1e3, true},
        {"the top of the highest range", 1e5, true},
        {"just above it", 1e5 * (1 + 1e-10), false},
    };
    for (const Row &row : rows) {
        const CarriedDesign carried{row.frequency, 0.02, 0.09, 0.1, factorOf(r) * r.n * r.n};
        const std::vector<Finding> found = ringFindings(r, {&known, carried});
        const Finding *loss = findingOf(found, Check::CoreLoss);
        ASSERT_EQ(loss != nullptr, row.loss) << row.name;
        EXPECT_EQ(findingOf(found, Check::TemperatureRise)->values[3], row.loss ? 0 : 1) << row.name;
        EXPECT_EQ(findingOf(found, Check::WireCurrent)->values[1], 1) << row.name;
        if (loss) {
            EXPECT_EQ(loss->values[3], row.frequency) << row.name;
            EXPECT_EQ(loss->values[1], loss->values[0] / 2) << row.name;
        }
    }
    // Without a carried design: no core loss, the wire for I as typed.
    const std::vector<Finding> typed = ringFindings(r, {&known, std::nullopt});
    EXPECT_FALSE(has(typed, Check::CoreLoss));
    EXPECT_EQ(findingOf(typed, Check::WireCurrent)->values, (std::array<double, 4>{0.1, 0}));
}

// The default converter carried into 0077083A7, as the ring group holds it:
// every figure the checks give is the ring picker's (designRing's).
TEST(DesignChecks, TheConvertersDesignOnKoolMu60AsThePickerWindsIt)
{
    using Q = Quantity;
    const voltrane::Ring *ring = voltrane::findRing("0077083A7");
    const RingContext context{ring, defaultConverter()};
    const auto checks = [&](const DesignValues &values) { return voltrane::checkToroid(values, context); };
    const std::vector<Finding> found = checked(
        voltrane::calcToroidWithValues, checks,
        {{Q::OuterDiameter, "39,88"}, {Q::InnerDiameter, "24,13"}, {Q::CoreHeight, "14,48"},
         {Q::Permeability, "60"}, {Q::WantedInductance, "222,222"}, {Q::Current, "6,900"}});
    EXPECT_TRUE(warnings(found).empty());
    const voltrane::RingDesign d =
        voltrane::designRing(voltrane::ringInput(*ring, 222.222e-6, 6.9, defaultConverter()));
    ASSERT_EQ(d.turns, 58);
    const auto values = derived(found);
    using V = std::array<double, 4>;
    const std::map<std::pair<Q, Check>, V> expected{
        {{Q::Turns, Check::BiasedTurns}, {58, d.permeabilityLeft, d.inductanceAtCurrent, d.inductanceAtZero}},
        {{Q::Turns, Check::WireCurrent}, {d.wireCurrent, 1}},
        {{Q::Turns, Check::WireDiameter}, {d.wireArea, d.wireComputed, 1.4e-3, 1.468e-3}},
        {{Q::Turns, Check::WindingLayers}, {46, 2, 12, d.fill}},
        {{Q::Turns, Check::WireLength}, {d.length, d.r20, d.r100, d.copperLoss}},
        {{Q::Turns, Check::CoreLoss}, {d.fluxSwing, d.fluxSwing / 2, d.coreLoss, 15e3}},
        {{Q::Turns, Check::TemperatureRise}, {d.temperatureRise, d.copperLoss + d.coreLoss, d.surface, 0}},
        {{Q::FluxDensity, Check::BiasedField}, {d.field, d.field * 4e-3 * kPi, d.flux, 58}},
    };
    for (const auto &[key, want] : expected) {
        SCOPED_TRACE(key.second);
        ASSERT_EQ(values.count(key), 1u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(values.at(key)[k], want[k], std::fabs(want[k]) * 1e-12) << k;
    }
    EXPECT_NEAR(d.wireCurrent, 6.022, 0.0005);
    EXPECT_EQ(values.count({Q::Turns, Check::WholeTurns}), 0u);
    EXPECT_EQ(values.count({Q::FluxDensity, Check::FieldStrength}), 1u);  // on the mean path, as the window's B
}

TEST(DesignChecks, TheInputCapacitorsCurrentRisesWithAFallingInputOnlyBelowHalfTheDuty)
{
    using Q = Quantity;
    struct Row {
        const char *vout;
        double rises;
    } const rows[] = {{"12", 0}, {"11,99", 1}, {"12,01", 0}, {"11,9999999999999", 0}, {"1", 1}, {"20", 0}};
    for (const Row &row : rows) {
        const auto found = derived(converter({{Q::Vout, row.vout}}));
        const auto line = found.find({Q::DutyCycle, Check::InputCapacitorRms});
        ASSERT_NE(line, found.end()) << row.vout;
        EXPECT_EQ(line->second[2], row.rises) << row.vout;
        EXPECT_EQ(line->second[1], 3) << row.vout;
    }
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
