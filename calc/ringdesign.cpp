#include "calc/ringdesign.h"

#include "calc/checks.h"
#include "calc/compare.h"
#include "calc/constants.h"

#include <cmath>

namespace voltrane {

namespace {

// The loss-density rule's units: P in mW over A in cm².
constexpr double kMilliwattsPerWatt = 1e3;
constexpr double kSquareCentimetresPerSquareMetre = 1e4;
// Whole numbers of turns are exact in a double below 2^53: a search for
// turns goes no further.
constexpr double kMaxCountedTurns = 9007199254740992.0;

bool positive(double value) { return value > 0 && std::isfinite(value); }

// The bias-aware turns of a powder ring: the smallest whole N from ⌈N⌉ up
// whose L at I, AL0·N²·μ(H)/μi with H = N·I/l_e, is the wanted L or more
// (compared at kCompareDigits).
class PowderTurns {
public:
    PowderTurns(const Material &material, double factor, double path, double inductance, double current)
        : material_(material), factor_(factor), path_(path), inductance_(inductance), current_(current)
    {
    }

    double inductanceAt(double turns) const
    {
        return factor_ * turns * turns * permeabilityLeft(material_, turns * current_ / path_);
    }
    bool holds(double turns) const { return atLeast(inductanceAt(turns) / inductance_, 1); }

    struct Found {
        double turns;
        bool holds;  // false: no whole turns keep L at I; turns then as designRing's comment says
    };

    Found search(double first) const
    {
        if (holds(first))
            return {first, true};
        const double a = material_.biasA, b = material_.biasB, c = material_.biasC;
        if (c > 2 && a > 0 && b > 0) {
            // L(N) ∝ N² / (a + b·(N·I/l_e)^c) is largest at b·H^c = 2a / (c − 2) and falls
            // past it: only whole turns up to the ones around that peak can hold L.
            // Past the whole turns a double counts, L grows over every counted one.
            const double peakField = std::pow(2 * a / (b * (c - 2)), 1 / c);
            const double peak = peakField * path_ / current_;
            const double below = peak < kMaxCountedTurns ? std::floor(peak) : kMaxCountedTurns;
            const double above = below < kMaxCountedTurns ? below + 1 : below;
            if (below > first && holds(below))
                return {smallestHolding(first, below), true};
            if (above > first && holds(above))
                return {above, true};
            // None does: the whole turns with the most L (⌈N⌉ already past the peak).
            double best = first;
            for (double n : {below, above})
                if (n > first && inductanceAt(n) > inductanceAt(best))
                    best = n;
            return {best, false};
        }
        // L(N) grows without a peak: double the turns until they hold L.
        for (double failing = first, trial = 2 * first; trial <= kMaxCountedTurns; failing = trial, trial *= 2)
            if (holds(trial))
                return {smallestHolding(failing, trial), true};
        return {first, false};  // not within whole turns a double counts (c = 2: L never gets there)
    }

private:
    // The smallest whole turns above `failing` that hold L, given that `holding` does
    // (L grows with N between them).
    double smallestHolding(double failing, double holding) const
    {
        while (holding - failing > 1) {
            const double middle = std::floor(failing + (holding - failing) / 2);
            if (middle <= failing || middle >= holding)
                break;  // no whole number between them that a double holds
            (holds(middle) ? holding : failing) = middle;
        }
        return holding;
    }

    const Material &material_;
    double factor_, path_, inductance_, current_;
};

// A winding of `turns` whole turns of a wire of overall diameter d, wound in
// layers inward on the wall of a hole of diameter `hole`.
struct Winding {
    double firstLayer = 0;  // turns of the first layer
    double layers = 0;      // layers the turns take; 0 when they do not all fit
    double lastLayer = 0;   // turns of the last layer wound
    double wound = 0;       // turns the counted layers hold, at most the turns
    bool passes = false;    // d < the hole
    bool held = false;      // the layers hold every turn (within kMaxLayers)
    bool tooManyLayers = false;
    double length = 0;      // m
};

// Turns in layer k: the circle through the wires' centres has the diameter
// D_k = hole − (2k − 1)·d, and a turn takes the angle 2·arcsin(d/D_k) of it
// (neighbours touch), so ⌊π / arcsin(d/D_k)⌋ turns; one while 0 < D_k < d
// (a wire across the middle), none when D_k ≤ 0. Compared at kCompareDigits.
double turnsInLayer(int k, double d, double hole)
{
    const double inside = hole / ((2 * k - 1) * d);  // > 1 ⇔ D_k > 0
    if (!above(inside, 1))
        return 0;
    if (below(hole / (2 * k * d), 1))  // D_k < d
        return 1;
    const double dk = hole - (2 * k - 1) * d;
    const double ratio = d / dk;
    return wholeDown(kPiDouble / std::asin(ratio < 1 ? ratio : 1));
}

// A turn of layer k goes across both faces and up both sides of the ring on
// the circle through its wire's centre: the first layer's turn is
// (D1 − D2) + 2h + π·d, and each layer further out is 2π·d longer (its wire
// lies one diameter farther from the section on every side).
Winding wind(double turns, double d, double d1, double hole, double h)
{
    Winding w;
    w.passes = below(d / hole, 1);
    const double firstTurn = (d1 - hole) + 2 * h + kPiDouble * d;
    double wound = 0, lastTurn = firstTurn;
    if (w.passes) {
        w.firstLayer = turnsInLayer(1, d, hole);
        for (int k = 1; k <= kMaxLayers && wound < turns; ++k) {
            const double onLayer = turnsInLayer(k, d, hole);
            if (onLayer == 0)
                break;  // the hole is full
            const double taken = onLayer < turns - wound ? onLayer : turns - wound;
            lastTurn = firstTurn + 2 * kPiDouble * (k - 1) * d;
            w.length += taken * lastTurn;
            wound += taken;
            w.lastLayer = taken;
            if (wound >= turns)
                w.layers = k;
        }
        w.wound = wound;
        w.held = wound >= turns;
        // Turns still wanted once kMaxLayers layers are wound, with room for more.
        w.tooManyLayers = !w.held && turnsInLayer(kMaxLayers + 1, d, hole) > 0;
        if (w.tooManyLayers)
            w.held = true;  // past kMaxLayers, not for want of the hole's room
    }
    // Turns that no counted layer holds are counted at the last one's length: a lower bound.
    w.length += (turns - wound) * lastTurn;
    return w;
}

}  // namespace

double effectivePath(double d1, double d2) { return kPiDouble * (d1 - d2) / std::log(d1 / d2); }

double inductanceFactor(double d1, double d2, double h, double mu)
{
    return kMu0 * mu * h * std::log(d1 / d2) / (2 * kPiDouble);
}

double permeabilityLeft(const Material &material, double field)
{
    if (!isPowder(material.kind) || !material.hasBias)
        return 1;
    return 1 / (material.biasA + material.biasB * std::pow(std::fabs(field), material.biasC));
}

const LossFit *lossFitFor(const Material &material, double frequency)
{
    for (std::size_t k = 0; k < material.fitCount; ++k) {
        const LossFit &fit = material.fits[k];
        const bool last = k + 1 == material.fitCount;
        const bool fromMin = !fit.hasMin || atLeast(frequency, fit.fmin);
        const bool toMax = !fit.hasMax || below(frequency, fit.fmax) || (last && !above(frequency, fit.fmax));
        if (fromMin && toMax && !std::isnan(frequency))
            return &fit;
    }
    return nullptr;
}

double lossDensity(const LossFit &fit, double frequency, double peakFlux)
{
    const double t = kCoreLossTemperature;
    const double temperature = fit.hasTemperature ? fit.ct0 - fit.ct1 * t + fit.ct2 * t * t : 1;
    return fit.k * std::pow(frequency, fit.alpha) * std::pow(peakFlux, fit.beta) * temperature;
}

RingDesign designRing(const RingDesignInput &in)
{
    RingDesign r;
    if (!(positive(in.d1) && positive(in.d2) && in.d1 > in.d2 && positive(in.h) && positive(in.mu) &&
          positive(in.inductance) && positive(in.current)))
        return r;
    // A carried design whose figures are not all there counts as none.
    const CarriedDesign *carried = in.carried && positive(in.carried->frequency) && positive(in.carried->iripple) &&
                                           positive(in.carried->rmsCurrent) && positive(in.carried->inductance)
                                       ? &*in.carried
                                       : nullptr;
    // The winding goes round the after-finish section where it is known.
    const bool coated = in.hasCoated && positive(in.coatedD1) && positive(in.coatedD2) && positive(in.coatedH) &&
                        in.coatedD1 > in.coatedD2;
    const double wd1 = coated ? in.coatedD1 : in.d1, wd2 = coated ? in.coatedD2 : in.d2,
                 wh = coated ? in.coatedH : in.h;
    const Material *material = in.material;
    const bool ferrite = material && material->kind == MaterialKind::Ferrite;
    const bool biased = material && isPowder(material->kind) && material->hasBias;

    r.path = effectivePath(in.d1, in.d2);
    r.factor = inductanceFactor(in.d1, in.d2, in.h, in.mu);
    const double area = in.h * (in.d1 - in.d2) / 2;  // Ae
    r.volume = kPiDouble * (in.d1 - in.d2) * (in.d1 + in.d2) * in.h / 4;
    r.surface = kPiDouble * (wd1 - wd2) * (wd1 + wd2) / 2 + kPiDouble * (wd1 + wd2) * wh;
    // D1/D2 rounding to 1, or a size whose path, section or surface no double holds: no ring.
    if (!(positive(r.path) && positive(r.factor) && positive(area) && positive(r.volume) && positive(r.surface)))
        return RingDesign{};

    // ---- The magnetics at the whole turns
    // √(L/AL0), or √L/√AL0 where L/AL0 is past the double range (the window's N still a figure).
    const double squared = in.inductance / r.factor;
    r.turns = wholeUp(std::isfinite(squared) ? std::sqrt(squared) : std::sqrt(in.inductance) / std::sqrt(r.factor));
    bool noWholeTurns = false;
    if (biased) {
        const PowderTurns::Found found =
            PowderTurns(*material, r.factor, r.path, in.inductance, in.current).search(r.turns);
        r.turns = found.turns;
        noWholeTurns = !found.holds;
        r.noWholeTurns = noWholeTurns;
    }
    r.field = r.turns * in.current / r.path;
    r.permeabilityLeft = biased ? permeabilityLeft(*material, r.field) : 1;
    r.inductanceAtZero = r.factor * r.turns * r.turns;
    r.inductanceAtCurrent = r.inductanceAtZero * r.permeabilityLeft;
    r.flux = kMu0 * in.mu * r.permeabilityLeft * r.turns * in.current / r.path;
    if (ferrite && material->bsat100 > 0) {
        r.fluxLimit = kFerriteBsatShare * material->bsat100;
        r.limitCurrent = r.flux > 0 ? in.current * r.fluxLimit / r.flux : HUGE_VAL;
    }

    // ---- The wire and its winding
    r.carried = carried != nullptr;
    r.wireCurrent = carried ? carried->rmsCurrent : in.current;
    r.wireArea = r.wireCurrent / kWindingCurrentDensity;
    r.wireComputed = std::sqrt(4 * r.wireArea / kPiDouble);
    const double nominal = r20Up(r.wireComputed);
    const Wire *wire = above(nominal, kMaxRoundWireDiameter) ? nullptr : wireAtOrAbove(nominal);
    // Past the thickest round wire (several in parallel) the copper is taken as
    // one round conductor of the area, without enamel: a lower bound.
    const double overall = wire ? wire->overallGrade1 : r.wireComputed;
    const double copper = wire ? wire->copper : r.wireComputed;
    if (wire) {
        r.wireCopper = wire->copper;
        r.wireOverall = wire->overallGrade1;
    }
    // A current too small for any double's cross-section leaves the winding
    // without figures (it passes, holds and fills nothing).
    Winding w;
    w.passes = w.held = true;
    if (positive(overall)) {
        w = wind(r.turns, overall, wd1, wd2, wh);
        r.firstLayer = w.firstLayer;
        r.layers = w.layers;
        r.lastLayer = w.layers > 0 ? w.lastLayer : 0;
        r.heldTurns = w.tooManyLayers ? r.turns : w.wound;
        r.tooManyLayers = w.tooManyLayers;
        r.fill = r.turns * (overall / wd2) * (overall / wd2);
        r.length = w.length;
        r.r20 = kCopperResistivity * r.length / (kPiDouble * copper * copper / 4);
        r.r100 = r.r20 * (1 + kCopperTemperatureCoefficient * (kHotCopperTemperature - kCopperReferenceTemperature));
        r.copperLoss = r.wireCurrent * r.wireCurrent * r.r100;
    } else {
        r.heldTurns = r.turns;
    }
    r.wirePasses = w.passes;

    // ---- The core loss of the carried design's ripple
    const LossFit *fit = carried && material ? lossFitFor(*material, carried->frequency) : nullptr;
    if (fit) {
        r.hasCoreLoss = true;
        r.fluxSwing = carried->inductance * carried->iripple / (r.turns * area);
        const double density = lossDensity(*fit, carried->frequency, r.fluxSwing / 2);
        r.coreLoss = density > 0 ? density * area * r.path : 0;  // no swing: none, in a core of any size
    }

    // ---- The temperature rise of the wound ring in still air
    const double loss = r.copperLoss + r.coreLoss;
    r.temperatureRise = std::pow(loss * kMilliwattsPerWatt / (r.surface * kSquareCentimetresPerSquareMetre),
                                 kTemperatureRiseExponent);
    r.riseIsLowerBound = !r.hasCoreLoss;

    // ---- The first rule broken, in RingProblem's order
    const bool broken[] = {
        false,
        in.envelopeOnly,
        r.fluxLimit > 0 && above(r.flux / r.fluxLimit, 1),
        noWholeTurns,
        biased && below(r.permeabilityLeft, kMinPermeabilityLeft),
        above(r.inductanceAtCurrent / in.inductance, 1 + kMaxWholeTurnsExcess),
        !w.passes,
        w.passes && !w.held,
        above(r.fill, kMaxWindingFill),
        w.tooManyLayers,
        above(r.temperatureRise, kMaxTemperatureRise),
    };
    static_assert(sizeof broken / sizeof broken[0] == static_cast<int>(RingProblem::TooHot) + 1);
    for (int k = 1; k <= static_cast<int>(RingProblem::TooHot); ++k)
        if (broken[k]) {
            r.problem = static_cast<RingProblem>(k);
            break;
        }
    return r;
}

RingDesignInput ringInput(const Ring &ring, double inductance, double current,
                          const std::optional<CarriedDesign> &carried)
{
    RingDesignInput in;
    in.d1 = ring.d1;
    in.d2 = ring.d2;
    in.h = ring.h;
    in.hasCoated = ring.hasCoated;
    in.coatedD1 = ring.coatedD1;
    in.coatedD2 = ring.coatedD2;
    in.coatedH = ring.coatedH;
    in.mu = ring.material->muI;
    in.material = ring.material;
    in.envelopeOnly = ring.basis == DimsBasis::CoatedEnvelope;
    in.inductance = inductance;
    in.current = current;
    in.carried = carried;
    return in;
}

}  // namespace voltrane
