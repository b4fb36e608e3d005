#pragma once

#include "calc/catalogue.h"

#include <optional>

// A ring-core inductor as it would be wound: the physics of its material
// (a ferrite's saturation, the permeability a powder core loses with the DC
// field, the bias-aware turns), its winding as it is wound, the copper and
// core losses and the temperature rise. One computation serves the ring
// group's design checks (checks.h) and the ring picker, so that a ring the
// picker says works raises no warning once taken. SI units throughout.
namespace voltrane {

// ---- Design limits, each with its source -------------------------------------

// An ungapped ferrite loses permeability well before Bsat, and a working
// inductor is hot: the design limit is 80 % of Bsat at 100 °C.
constexpr double kFerriteBsatShare = 0.8;
// Below half its initial permeability a powder core's L falls steeply with
// the current.
constexpr double kMinPermeabilityLeft = 0.5;
// Whole turns that give more than 20 % above the wanted L overshoot it.
constexpr double kMaxWholeTurnsExcess = 0.2;
// Copper's temperature coefficient of resistance at 20 °C (IEC 60028).
constexpr double kCopperTemperatureCoefficient = 0.00393;  // 1/K
// The temperature copper's resistivity and its coefficient are given at (IEC 60028).
constexpr double kCopperReferenceTemperature = 20;  // °C
// The copper's working temperature the resistance is given for.
constexpr double kHotCopperTemperature = 100;  // °C
// The core makers' rule for a wound ring in still air:
// ΔT [K] = (P [mW] / A [cm²])^0,833.
constexpr double kTemperatureRiseExponent = 0.833;
// The temperature rise a wound inductor may have.
constexpr double kMaxTemperatureRise = 40;  // K
// Ferrite loss fits are taken at this core temperature.
constexpr double kCoreLossTemperature = 100;  // °C
// A winding of more layers than this is not wound.
constexpr int kMaxLayers = 1000;

// ---- The pieces ---------------------------------------------------------------

// The ring's effective magnetic path π(D1 − D2) / ln(D1/D2) (m).
double effectivePath(double d1, double d2);
// The ideal ring's inductance factor μ0·μ·h·ln(D1/D2) / (2π) (H per turn²).
double inductanceFactor(double d1, double d2, double h, double mu);
// A powder's permeability left at a DC field: 1 / (a + b·|H|^c); 1 for a
// ferrite or a material without a bias fit.
double permeabilityLeft(const Material &material, double field);
// The loss fit whose range holds f (fmin ≤ f < fmax, the top of the highest
// range included, open limits hold every f), or null.
const LossFit *lossFitFor(const Material &material, double frequency);
// The fit's loss density (W/m³) at f and a peak flux; with its temperature
// terms at kCoreLossTemperature.
double lossDensity(const LossFit &fit, double frequency, double peakFlux);

// ---- One ring, wound ----------------------------------------------------------

// The converter's design while its results are current and carried into the
// ring: what the losses need beyond L and I.
struct CarriedDesign {
    double frequency = 0;   // f (Hz)
    double iripple = 0;     // Iripple (A)
    double iout = 0;        // Iout (A)
    double rmsCurrent = 0;  // IL,rms = √(Iout² + Iripple²/12) (A)
    double inductance = 0;  // the converter's L (H)
};

struct RingDesignInput {
    // The core: the bare size for the magnetic path, and the after-finish
    // limits for the winding where known.
    double d1 = 0, d2 = 0, h = 0;
    bool hasCoated = false;
    double coatedD1 = 0, coatedD2 = 0, coatedH = 0;
    double mu = 0;                        // the relative permeability the window holds
    const Material *material = nullptr;   // the known material, or none
    double inductance = 0;                // the wanted L (H)
    double current = 0;                   // I (A)
    std::optional<CarriedDesign> carried;
    // The size is the after-finish envelope only (DimsBasis::CoatedEnvelope):
    // NoBareDimensions.
    bool envelopeOnly = false;
};

// The first rule a ring breaks, in this order (none: it works).
enum class RingProblem {
    None,
    NoBareDimensions,      // the table has the after-finish envelope only (the picker's)
    Saturates,             // ferrite: B at the whole turns past kFerriteBsatShare of Bsat at 100 °C
    NoWholeTurns,          // powder: no whole turns keep L at I
    PermeabilityLost,      // powder: less than kMinPermeabilityLeft left at I
    TooManyTurns,          // the whole turns give L more than kMaxWholeTurnsExcess above the wanted
    WireDoesNotPass,       // d ≥ the hole
    LayersDoNotHold,       // the hole's layers hold fewer turns than wound
    FillTooHigh,           // past kMaxWindingFill
    TooManyLayers,         // past kMaxLayers
    TooHot,                // ΔT past kMaxTemperatureRise
};

struct RingDesign {
    double path = 0;               // l_e (m)
    double factor = 0;             // AL0 (H per turn²)
    double turns = 0;              // the whole turns wound (⌈N⌉, or a powder's bias-aware turns);
                                   //   NoWholeTurns: the whole turns with the most L at I (⌈N⌉ where
                                   //   that is past L's peak, or where L grows towards a limit)
    bool noWholeTurns = false;     // powder: no whole turns keep L at I
    double field = 0;              // H at I (A/m)
    double permeabilityLeft = 1;   // μ(H)/μi at I
    double inductanceAtCurrent = 0;
    double inductanceAtZero = 0;
    double flux = 0;               // B at I (T)
    double fluxLimit = 0;          // ferrite: kFerriteBsatShare × Bsat at 100 °C (T); 0 otherwise
    double limitCurrent = 0;       // ferrite: the current at which B reaches fluxLimit (A);
                                   //   an infinity where B is too small for a double
    // The wire for the winding's current (the carried IL,rms, else I).
    bool carried = false;          // whether a carried design, all its figures above zero, was taken
    double wireCurrent = 0;
    double wireArea = 0;           // at kWindingCurrentDensity (m²)
    double wireComputed = 0;       // the round wire of that area (m)
    double wireCopper = 0;         // the R20 nominal copper diameter (m), the wires table's thinnest
                                   //   (0,1 mm) below it; 0 past kMaxRoundWireDiameter (several wires
                                   //   in parallel), where the winding is figured with wireComputed as
                                   //   one bare round conductor (a lower bound of its room and loss),
                                   //   judged by the same rules: the ring group's checks warn of its
                                   //   fit and temperature rise as of a round wire's
    double wireOverall = 0;        // its grade-1 overall diameter (m); 0 past kMaxRoundWireDiameter
    double firstLayer = 0;         // turns of the first layer
    double layers = 0;             // layers the turns take; 0 when not all are wound (the hole's
                                   //   layers hold fewer, or they need more than kMaxLayers)
    double lastLayer = 0;          // turns of the last of those layers
    bool wirePasses = false;       // d < the hole
    double heldTurns = 0;          // the turns the hole's layers hold, at most the turns wound
    bool tooManyLayers = false;    // the turns need more than kMaxLayers layers, with room for more
    double fill = 0;               // ⌈turns⌉·d² / D2², d overall, D2 the hole
    double length = 0;             // the wire's length without leads (m); turns that no counted
                                   //   layer holds at the last layer's length (a lower bound)
    double r20 = 0, r100 = 0;      // resistance at 20 °C and 100 °C (Ω)
    double copperLoss = 0;         // wireCurrent² · R100 (W)
    bool hasCoreLoss = false;      // a carried design and a fit whose range holds f
    double fluxSwing = 0;          // ΔB = L·Iripple/(N·Ae) (T)
    double coreLoss = 0;           // P_v(f, ΔB/2) · Ve (W)
    double surface = 0;            // the wound surface (m²)
    double temperatureRise = 0;    // ΔT (K); a lower bound without a core loss
    bool riseIsLowerBound = false;
    double volume = 0;             // the bare volume π(D1² − D2²)·h/4 (m³)
    RingProblem problem = RingProblem::None;
};

// Needs D1 > D2 > 0 and h, μ, L, I above zero, and a ring whose l_e, AL0,
// section, volume and surface a double holds; otherwise every figure is 0
// and the problem None. A carried design with f, Iripple, IL,rms or L not
// above zero counts as none. Allocates nothing.
RingDesign designRing(const RingDesignInput &input);

// The input for a catalogue ring taken as the ring group would take it:
// its size, its coated limits, μi and its material.
RingDesignInput ringInput(const Ring &ring, double inductance, double current,
                          const std::optional<CarriedDesign> &carried);

}  // namespace voltrane
