#pragma once

#include "calc/quantity.h"

#include <array>
#include <optional>
#include <vector>

// The design checks: what a computed design means physically, next to the
// results. The calculations know no physics (an output above the input gives
// a duty cycle above 1 and a negative inductance, shown as computed); these
// checks say when a design as entered will not work, and what a designer
// computes next. They never fail and change no result. Words are the form
// layer's (form/resultnotes.h): here a finding is which check, on which result,
// with its numbers in SI units.
namespace voltrane {

// Thresholds. Each is compared at 12 significant digits, so a value that
// differs from it only by the rounding of the formulas is not past it.

// The range the LIR field's own label names (20-50 % of Iout), the usual
// rule of thumb for a step-down converter's ripple-current ratio.
constexpr double kLirMin = 0.20;
constexpr double kLirMax = 0.50;
// Many controllers' minimum on and off times are 50-200 ns; below 100 ns
// most of them cannot switch that briefly.
constexpr double kMinSwitchingTime = 100e-9;  // s
// Power ferrites saturate at 0,3-0,5 T at room temperature; above the lower
// end a ferrite core's inductance collapses.
constexpr double kFerriteSaturation = 0.3;  // T
// The upper limit of human hearing: a converter switching below it can whine.
constexpr double kAudibleLimit = 20e3;  // Hz
// Significant digits at which values are compared with thresholds, standard
// values and whole numbers: far more than any input carries, far fewer than
// the formulas' rounding spoils (2,2000000000000002 is 2,2).
constexpr int kCompareDigits = 12;

enum class Check {
    // Warnings: the design as entered will not work as computed.
    OutputNotBelowInput,  // D, L: Vout ≥ Vin; a step-down converter cannot make that
    RippleRatioLow,       // Iripple: LIR below kLirMin
    RippleRatioHigh,      // Iripple: LIR above kLirMax; values[0] = Iripple / 2 (A), the load below
                          //   which conduction becomes discontinuous
    ShortSwitchingTime,   // D: t_on or t_off below kMinSwitchingTime; values[0] = t_on, values[1] = t_off (s)
    CoreSaturation,       // B: above kFerriteSaturation; values[0] = H (A/m), values[1] = H (Oe)
    NonPositiveInput,     // every written result of the group: `input` is zero or negative
    // Derived values: what a designer computes next.
    PreciseValue,         // any result shown with fewer than three significant digits:
                          //   values[0] = the result (SI unit)
    DiscontinuousLoad,    // Iripple: values[0] = Iripple / 2 (A)
    SwitchingTimes,       // D: values[0] = t_on, values[1] = t_off (s)
    StandardValue,        // L, C: values[0] = the E12 value at or above the result (H, F)
    EsrLimit,             // C: values[0] = ΔV / Iripple (Ω)
    RmsRippleCurrent,     // C: values[0] = Iripple / √12 (A)
    AudibleFrequency,     // L: values[0] = f (Hz), below kAudibleLimit
    WholeTurns,           // N: values[0] = ⌈N⌉, values[1] = the L (H) and values[2] = the B (T) it gives
    InductanceFactor,     // N: values[0] = AL = L / N² (H per turn²) of the ideal ring
    FieldStrength,        // B: values[0] = H (A/m), values[1] = H (Oe)
};

constexpr bool isWarning(Check check) { return check <= Check::NonPositiveInput; }

struct Finding {
    Quantity result;
    Check check;
    std::array<double, 3> values{};  // as the Check's comment says
    Quantity input = result;         // NonPositiveInput: the input concerned

    bool operator==(const Finding &other) const
    {
        return result == other.result && check == other.check && values == other.values && input == other.input;
    }
};

// Values by quantity in SI units, as a calculation's ValueSink reports them;
// a result that was not written has none.
using DesignValues = std::array<std::optional<double>, kQuantityCount>;

// The findings for a group's written results, each result's warnings first,
// then its derived values, in the order of the Check enumeration. Needs all
// of the group's inputs (every calculation that writes a result has read
// them); a group without its inputs or results gives nothing.
std::vector<Finding> checkConverter(const DesignValues &values);
std::vector<Finding> checkToroid(const DesignValues &values);

// The smallest value of the E12 series (1,0 1,2 1,5 1,8 2,2 2,7 3,3 3,9 4,7
// 5,6 6,8 8,2 × 10ⁿ, IEC 60063) at or above a positive value, compared at
// kCompareDigits significant digits; an infinity past the largest double.
double e12AtOrAbove(double value);

// The whole number at or above a value, compared at kCompareDigits
// significant digits: 9,000000000000002 turns are 9.
double wholeAtOrAbove(double value);

}  // namespace voltrane
