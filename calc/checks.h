#pragma once

#include "calc/catalogue.h"
#include "calc/quantity.h"
#include "calc/ringdesign.h"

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
// Power ferrites saturate at 0,3-0,5 T at 25 °C, lower when hot; from the
// lower end a ferrite core's inductance may collapse.
constexpr double kFerriteSaturation = 0.3;  // T
// Powder cores (iron powder, MPP, sendust) are made with a relative
// permeability of up to about 300; above it a core is a ferrite.
constexpr double kPowderMaxPermeability = 300;
// The winding current density of windings cooled by still air, about 500
// circular mils per ampere.
constexpr double kWindingCurrentDensity = 4e6;  // A/m², 4 A/mm²
// The thickest round enamelled winding wire of the R20 nominal diameters
// (IEC 60317); a thicker conductor is several wires in parallel.
constexpr double kMaxRoundWireDiameter = 5e-3;  // m
// The share of a ring's hole that copper fills in hand winding rarely gets
// past 40 %.
constexpr double kMaxWindingFill = 0.4;
// Annealed copper at 20 °C: 1/58 Ω·mm²/m (IEC 60028).
constexpr double kCopperResistivity = 1e-6 / 58;  // Ω·m
// The upper limit of human hearing: a converter switching below it can whine.
constexpr double kAudibleLimit = 20e3;  // Hz
// Significant digits at which values are compared with thresholds, standard
// values and whole numbers: far more than any input carries, far fewer than
// the formulas' rounding spoils (2,2000000000000002 is 2,2).
constexpr int kCompareDigits = 12;

enum class Check {
    // Warnings: the design as entered will not work as computed.
    OutputNotBelowInput,  // every written converter result: Vout ≥ Vin; a step-down converter cannot make that
    RippleRatioLow,       // Iripple: LIR below kLirMin
    RippleRatioHigh,      // Iripple: LIR above kLirMax; values[0] = Iripple / 2 (A), the load below
                          //   which conduction becomes discontinuous
    ShortSwitchingTime,   // D: t_on or t_off below kMinSwitchingTime; values[0] = t_on, values[1] = t_off (s)
    CoreSaturation,       // B: above kFerriteSaturation; values[0] = H (A/m), values[1] = H (Oe),
                          //   values[2] = the current I_sat at which B is kFerriteSaturation (A), values[3] = μ
    WindingDoesNotFit,    // N: the copper of ⌈N⌉ turns fills more than kMaxWindingFill of the ring's hole, or a
                          //   layer the turns need holds less than one turn; values[0] = the fill (a fraction),
                          //   values[1] = the turns the hole's layers hold where fewer than ⌈N⌉, else ⌈N⌉;
                          //   values[2] = ⌈N⌉
    NonPositiveInput,     // a written result computed from `input`, which is zero or negative where the
                          //   quantity table says such a value is meaningless (its domain column)
    // Derived values: what a designer computes next.
    PreciseValue,         // any result shown with fewer than three significant digits:
                          //   values[0] = the result (SI unit)
    DiscontinuousLoad,    // Iripple: values[0] = Iripple / 2 (A)
    InductorRmsCurrent,   // Ipeak: values[0] = √(Iout² + Iripple²/12) (A), what the wire carries
    SwitchingTimes,       // D: values[0] = t_on, values[1] = t_off (s)
    InputCapacitorRms,    // D: values[0] = Iout·√(D(1 − D)) (A) at Vin, values[1] = Iout / 2 (A), its most
    StandardValue,        // L, C: values[0] = the E12 value at or below the result, values[1] = the one at or
                          //   above it (H, F), the same where the result is one; values[2] = the result
    EsrLimit,             // C: values[0] = ΔV / Iripple (Ω)
    RmsRippleCurrent,     // C: values[0] = Iripple / √12 (A)
    AudibleFrequency,     // L: values[0] = f (Hz), below kAudibleLimit
    WholeTurns,           // N: values[0] = ⌈N⌉, values[1] = the L (H) and values[2] = the B (T) it gives
    InductanceFactor,     // N: values[0] = AL = L / N² (H per turn²) of the ideal ring, values[1] = μ
    WireDiameter,         // N: the wire for I at kWindingCurrentDensity: values[0] = its cross-section (m²),
                          //   values[1] = the diameter computed (m), values[2] = the R20 nominal diameter (m)
    ParallelWires,        // N: the same past kMaxRoundWireDiameter, no round wire: values[0] = the
                          //   cross-section (m²), values[1] = the diameter computed (m)
    WindingLayers,        // N: values[0] = the turns of the first layer, values[1] = the layers ⌈N⌉ turns take
    WireLength,           // N: values[0] = the wire's length without leads (m), values[1] = its resistance at
                          //   20 °C (Ω), values[2] = the copper loss I²R (W)
    FieldStrength,        // B: values[0] = H (A/m), values[1] = H (Oe)
    SaturationCurrent,    // B not above kFerriteSaturation: values[0] = I_sat (A), as in CoreSaturation
};

constexpr bool isWarning(Check check) { return check <= Check::NonPositiveInput; }

// Whether a warning makes the design as entered invalid: the result has no
// derived values.
constexpr bool invalidates(Check check)
{
    return check == Check::OutputNotBelowInput || check == Check::NonPositiveInput;
}

struct Finding {
    Quantity result;
    Check check;
    std::array<double, 4> values{};  // as the Check's comment says
    Quantity input = result;         // NonPositiveInput: the input concerned
};

// Values by quantity in SI units, as a calculation's ValueSink reports them;
// a result that was not written has none.
using DesignValues = std::array<std::optional<double>, kQuantityCount>;

// The findings for a group's written results, each result's warnings first,
// then its derived values, in the order of the Check enumeration. Needs all
// of the group's inputs (every calculation that writes a result has read
// them); a group without its inputs or results gives nothing.
std::vector<Finding> checkConverter(const DesignValues &values);

// What the ring group's checks know besides its own values: the catalogue
// ring whose size and μ the ring's fields hold, and the converter's design
// while its results are current and carried into the ring (form/flow.h
// says when each is given).
struct RingContext {
    const Ring *ring = nullptr;
    std::optional<CarriedDesign> carried;
};

std::vector<Finding> checkToroid(const DesignValues &values, const RingContext &context);

// The smallest value of the E12 series (1,0 1,2 1,5 1,8 2,2 2,7 3,3 3,9 4,7
// 5,6 6,8 8,2 × 10ⁿ, IEC 60063) at or above a positive value, compared at
// kCompareDigits significant digits; an infinity past the largest double.
double e12AtOrAbove(double value);

// The largest E12 value at or below a positive value, compared the same way.
double e12AtOrBelow(double value);

// The smallest nominal diameter of round copper winding wire, the R20 series
// (1,00 1,12 1,25 1,40 1,60 1,80 2,00 2,24 2,50 2,80 3,15 3,55 4,00 4,50 5,00
// 5,60 6,30 7,10 8,00 9,00 × 10ⁿ mm, IEC 60317), at or above a positive
// diameter in metres, compared at kCompareDigits significant digits.
double r20AtOrAbove(double diameter);

// Whether a relative permeability is one powder cores are made with: not
// above kPowderMaxPermeability, compared at kCompareDigits.
bool inPowderRange(double permeability);

// The whole number at or above a value, compared at kCompareDigits
// significant digits: 9,000000000000002 turns are 9.
double wholeAtOrAbove(double value);

}  // namespace voltrane
