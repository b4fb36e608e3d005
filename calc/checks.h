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
// Iout·√(D(1 − D)), the input capacitor's RMS current, is largest at D = 0,5.
constexpr double kWorstInputCapacitorDuty = 0.5;
// How much higher than the bare core's an AL computed from a ring's
// after-finish envelope comes out (the ring data's README, for its
// coated-envelope rows).
constexpr double kEnvelopeFactorExcessMin = 0.20;
constexpr double kEnvelopeFactorExcessMax = 0.30;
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
    CoreSaturation,       // B, no material known and μ above kPowderMaxPermeability: B above
                          //   kFerriteSaturation; values[0] = H (A/m), values[1] = H (Oe), values[2] = the
                          //   current I_sat at which B is kFerriteSaturation (A), values[3] = μ
    FerriteSaturation,    // B, a known ferrite: B = μ0·μ·N·I/l_e at the whole turns past kFerriteBsatShare of
                          //   the material's Bsat at 100 °C; values[0] = that B (T), values[1] = the limit (T),
                          //   values[2] = the current at which B reaches it (A), values[3] = the turns;
                          //   `material` the ferrite
    PermeabilityLost,     // B, a known powder: less than kMinPermeabilityLeft of its permeability left at I
                          //   with the bias-aware turns; values[0] = μ(H)/μi, values[1] = H (A/m),
                          //   values[2] = H (Oe), values[3] = the turns; `material` the powder
    EnvelopeOnly,         // N, a known ring whose table gives only its after-finish envelope
                          //   (DimsBasis::CoatedEnvelope), no bare core: an AL computed from it is
                          //   kEnvelopeFactorExcessMin–Max high, and so N low; `material` the ring's
    NoWholeTurns,         // N, a known powder: no whole turns keep L at I on this ring; values[0] = the turns
                          //   with the most L at I, values[1] = that L (H), values[2] = the wanted L (H);
                          //   `material` the powder
    TooManyTurns,         // N: the whole turns the checks use give L at I more than kMaxWholeTurnsExcess
                          //   above the wanted; values[0] = the turns, values[1] = their L at I (H),
                          //   values[2] = the wanted L (H)
    WindingDoesNotFit,    // N: the wire of the turns fills more than kMaxWindingFill of the ring's hole, the
                          //   hole's layers hold fewer turns, or the turns need more than kMaxLayers layers;
                          //   values[0] = the fill (a fraction), values[1] = the turns the hole's layers hold
                          //   where fewer than the turns, else the turns; values[2] = the turns;
                          //   values[3] = 1 past kMaxLayers layers, else 0, plus 2 where the wire is several
                          //   in parallel (past kMaxRoundWireDiameter: figured as one bare conductor of the
                          //   cross-section, so the fill is a lower bound)
    TooHot,               // N: the temperature rise above kMaxTemperatureRise; values[0] = ΔT (K),
                          //   values[1] = 1 where ΔT is a lower bound (no core loss known), else 0;
                          //   values[2] = 1 where the wire is several in parallel (a lower bound too), else 0
    NonPositiveInput,     // a written result computed from `input`, which is zero or negative where the
                          //   quantity table says such a value is meaningless (its domain column)
    // Derived values: what a designer computes next.
    PreciseValue,         // any result shown with fewer than three significant digits:
                          //   values[0] = the result (SI unit)
    DiscontinuousLoad,    // Iripple: values[0] = Iripple / 2 (A)
    InductorRmsCurrent,   // Ipeak: values[0] = √(Iout² + Iripple²/12) (A), what the wire carries
    SwitchingTimes,       // D: values[0] = t_on, values[1] = t_off (s)
    InputCapacitorRms,    // D: values[0] = Iout·√(D(1 − D)) (A) at Vin, values[1] = Iout / 2 (A), its most;
                          //   values[2] = 1 where D is below kWorstInputCapacitorDuty (the current rises
                          //   towards Iout / 2 as the input falls), 0 where values[0] is the most at any
                          //   input up to Vin
    StandardValue,        // L, C: values[0] = the E12 value at or below the result, values[1] = the one at or
                          //   above it (H, F), the same where the result is one; values[2] = the result
    EsrLimit,             // C: values[0] = ΔV / Iripple (Ω)
    RmsRippleCurrent,     // C: values[0] = Iripple / √12 (A)
    AudibleFrequency,     // L: values[0] = f (Hz), below kAudibleLimit
    WholeTurns,           // N, no powder's bias-aware turns: values[0] = ⌈N⌉, values[1] = the L (H) and
                          //   values[2] = the B (T, on the mean path) it gives
    BiasedTurns,          // N, a known powder: the bias-aware turns; values[0] = the turns, values[1] = the
                          //   permeability left at I, μ(H)/μi, values[2] = L at I (H), values[3] = L at zero
                          //   current (H); `material` the powder
    InductanceFactor,     // N: values[0] = AL = L / N² (H per turn²) of the ideal ring, values[1] = μ
    WireCurrent,          // N: the current the wire is sized for; values[0] = it (A), values[1] = 1 where it is
                          //   the carried design's IL,rms, 0 where it is I as typed (taken as a DC current)
    WireDiameter,         // N: the wire for that current at kWindingCurrentDensity: values[0] = its
                          //   cross-section (m²), values[1] = the diameter computed (m), values[2] = the
                          //   nominal copper diameter (m), values[3] = its grade-1 overall diameter (m)
    ParallelWires,        // N: the same past kMaxRoundWireDiameter, no round wire: values[0] = the
                          //   cross-section (m²), values[1] = the diameter computed (m)
    WindingLayers,        // N: values[0] = the turns of the first layer, values[1] = the layers the turns take,
                          //   values[2] = the turns of the last of them, values[3] = the fill (a fraction)
    WireLength,           // N: values[0] = the wire's length without leads (m), values[1] = its resistance at
                          //   20 °C (Ω), values[2] = at 100 °C (Ω), values[3] = the copper loss I²·R100 (W),
                          //   I the wire's current
    CoreLoss,             // N, a carried design and a known material with a loss fit whose range holds f:
                          //   values[0] = the flux swing ΔB = L·Iripple/(N·Ae) (T), values[1] = its peak
                          //   B_ac = ΔB/2 (T), values[2] = the core loss (W), values[3] = f (Hz)
    TemperatureRise,      // N: values[0] = ΔT (K), values[1] = the loss it is for (W), values[2] = the wound
                          //   surface (m²), values[3] = 1 where ΔT is a lower bound (no core loss), else 0
    FieldStrength,        // B: values[0] = H (A/m), values[1] = H (Oe)
    BiasedField,          // B, a known powder: at the bias-aware turns, values[0] = H = N·I/l_e (A/m),
                          //   values[1] = H (Oe), values[2] = B = μ0·μ(H)·N·I/l_e (T), values[3] = the turns;
                          //   `material` the powder
    SaturationCurrent,    // B not above kFerriteSaturation, as CoreSaturation's rule: values[0] = I_sat (A)
    FerriteLimitCurrent,  // B, a known ferrite within its limit: values[0] = the current at which B reaches it
                          //   (A), values[1] = the limit (T), values[2] = B at I (T), values[3] = the turns;
                          //   `material` the ferrite
    PowderPermeability,   // B, no material known and μ not above kPowderMaxPermeability (or a powder
                          //   without a DC-bias fit): values[0] = H (A/m), values[1] = H (Oe)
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
    const Material *material = nullptr;  // the known material a Check's comment names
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

// The standard values (E12, R20) and whole numbers the checks give are
// compare.h's, at kCompareDigits.

// Whether a relative permeability is one powder cores are made with: not
// above kPowderMaxPermeability, compared at kCompareDigits.
bool inPowderRange(double permeability);

}  // namespace voltrane
