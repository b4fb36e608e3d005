#include "calc/checks.h"

#include "calc/calculation.h"
#include "calc/compare.h"
#include "calc/constants.h"
#include "calc/fieldnumber.h"
#include "calc/ringdesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voltrane {

namespace {

// One oersted is 1000 / 4π A/m.
constexpr double kAmperePerMetrePerOersted = 1000 / (4 * kPiDouble);

// a / b without dividing by zero: an infinity or a NaN there instead, which
// leaves the figure out (a derived value that no double holds is not given).
double quotient(double a, double b)
{
    if (b == 0)
        return a == 0 ? std::numeric_limits<double>::quiet_NaN() : std::copysign(HUGE_VAL, a) * std::copysign(1.0, b);
    return a / b;
}

using Values = std::array<double, 4>;

bool allFinite(const Values &values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::optional<double> valueOf(const DesignValues &values, Quantity quantity)
{
    return values[static_cast<std::size_t>(quantity)];
}

// Fewer than three significant digits among a result's three decimals
// («0,003», «0,063»), where the field is no better than a rough figure.
bool shownRoughly(Quantity result, double value)
{
    // In the field's unit, as the calculation writes it (µH and µF for L and C).
    const Wide inField = toFieldUnit(result, Wide(value));
    if (!std::isfinite(inField))
        return false;  // past the double range in the field's unit: never written as a result
    const std::u32string shown = FormatResult(inField, U'.');
    const std::size_t first = shown.find_first_of(U"123456789");
    if (first == std::u32string::npos)
        return true;  // «0,000» for a positive value
    std::size_t significant = 0;
    for (std::size_t k = first; k < shown.size() && shown[k] != U'E'; ++k)
        significant += shown[k] >= U'0' && shown[k] <= U'9';
    return significant < 3;
}

// Collects a group's findings one result at a time: warnings, then the
// derived values where the result is one to build on.
class Findings {
public:
    explicit Findings(const DesignValues &values) : values_(values) {}

    bool written(Quantity result) const { return valueOf(values_, result).has_value(); }
    double operator[](Quantity quantity) const { return *valueOf(values_, quantity); }

    void warn(Quantity result, Check check, Values values = {}) { warn({result, check, values, result}); }
    void warn(const Finding &finding)
    {
        out_.push_back(finding);
        invalid_ = invalid_ || invalidates(finding.check);
    }
    // A NonPositiveInput warning for each input the result is computed from
    // that is not above zero where the quantity table says such a value is
    // meaningless, in the order of the table (the window's on-screen order).
    void warnEachNonPositive(Quantity result)
    {
        for (std::size_t k = 0; k < kQuantityCount; ++k) {
            const auto input = static_cast<Quantity>(k);
            if (dependsOn(result, input) && mustBePositive(input) && written(input) && !((*this)[input] > 0)) {
                out_.push_back({result, Check::NonPositiveInput, {}, input});
                invalid_ = true;
            }
        }
    }
    // Whether the result's design stands so far: no warning of the result
    // has made it invalid.
    bool valid() const { return !invalid_; }
    // Starts a result's derived values: none for a result not above zero
    // where the quantity table says that is meaningless, or whose design does
    // not stand (output not below input, an input it is computed from not
    // above zero). Returns whether it gets them.
    bool derive(Quantity result)
    {
        const bool yes = !invalid_ && (!mustBePositive(result) || (*this)[result] > 0);
        invalid_ = false;
        if (yes && shownRoughly(result, (*this)[result]))
            add(result, Check::PreciseValue, {(*this)[result]});
        return yes;
    }
    // A derived value; one that no double holds is left out.
    void add(Quantity result, Check check, Values values) { add({result, check, values, result}); }
    void add(const Finding &finding)
    {
        if (allFinite(finding.values))
            out_.push_back(finding);
    }
    std::vector<Finding> take() { return std::move(out_); }

private:
    const DesignValues &values_;
    std::vector<Finding> out_;
    bool invalid_ = false;
};

template <std::size_t N>
bool allPresent(const DesignValues &values, const std::array<Quantity, N> &quantities)
{
    return std::all_of(quantities.begin(), quantities.end(),
                       [&](Quantity q) { return valueOf(values, q).has_value(); });
}

}  // namespace

bool inPowderRange(double permeability) { return !above(permeability, kPowderMaxPermeability); }

std::vector<Finding> checkConverter(const DesignValues &values)
{
    using Q = Quantity;
    if (!allPresent(values, kConverterInputs))
        return {};
    Findings found(values);
    const double vin = found[Q::VinMax], vout = found[Q::Vout], iout = found[Q::IoutMax], lir = found[Q::Lir],
                 f = found[Q::Frequency];
    // A step-down converter's output below its input: every result stands on it.
    const auto warnNotBelow = [&](Q result) {
        if (vout >= vin)
            found.warn(result, Check::OutputNotBelowInput);
    };

    if (found.written(Q::Iripple)) {
        warnNotBelow(Q::Iripple);
        if (below(lir, kLirMin))
            found.warn(Q::Iripple, Check::RippleRatioLow);
        if (above(lir, kLirMax))
            found.warn(Q::Iripple, Check::RippleRatioHigh, {found[Q::Iripple] / 2});
        found.warnEachNonPositive(Q::Iripple);
        if (found.derive(Q::Iripple))
            found.add(Q::Iripple, Check::DiscontinuousLoad, {found[Q::Iripple] / 2});
    }
    if (found.written(Q::Ipeak)) {
        warnNotBelow(Q::Ipeak);
        found.warnEachNonPositive(Q::Ipeak);
        if (found.derive(Q::Ipeak) && found.written(Q::Iripple)) {
            const double iripple = found[Q::Iripple];
            found.add(Q::Ipeak, Check::InductorRmsCurrent, {std::sqrt(iout * iout + iripple * iripple / 12)});
        }
    }
    if (found.written(Q::DutyCycle)) {
        const double d = found[Q::DutyCycle];
        warnNotBelow(Q::DutyCycle);
        const double on = quotient(d, f), off = quotient(1 - d, f);
        if (d > 0 && d < 1 && f > 0 && below(std::min(on, off), kMinSwitchingTime))
            found.warn(Q::DutyCycle, Check::ShortSwitchingTime, {on, off});
        found.warnEachNonPositive(Q::DutyCycle);
        if (found.derive(Q::DutyCycle)) {
            if (f > 0)
                found.add(Q::DutyCycle, Check::SwitchingTimes, {on, off});
            if (d < 1 && iout > 0)
                found.add(Q::DutyCycle, Check::InputCapacitorRms,
                          {iout * std::sqrt(d * (1 - d)), iout / 2, below(d, kWorstInputCapacitorDuty) ? 1.0 : 0.0});
        }
    }
    if (found.written(Q::Inductance)) {
        const double l = found[Q::Inductance];
        warnNotBelow(Q::Inductance);
        found.warnEachNonPositive(Q::Inductance);
        if (found.derive(Q::Inductance)) {
            found.add(Q::Inductance, Check::StandardValue, {e12Down(l), e12Up(l), l});
            if (below(f, kAudibleLimit))
                found.add(Q::Inductance, Check::AudibleFrequency, {f});
        }
    }
    if (found.written(Q::Capacitance)) {
        const double c = found[Q::Capacitance];
        warnNotBelow(Q::Capacitance);
        found.warnEachNonPositive(Q::Capacitance);
        if (found.derive(Q::Capacitance)) {
            found.add(Q::Capacitance, Check::StandardValue, {e12Down(c), e12Up(c), c});
            // As on Ipeak: from Iripple as written (the calculation writes it first).
            if (found.written(Q::Iripple)) {
                const double iripple = found[Q::Iripple];
                found.add(Q::Capacitance, Check::EsrLimit, {quotient(found[Q::Ripple], iripple)});
                found.add(Q::Capacitance, Check::RmsRippleCurrent, {iripple / std::sqrt(12.0)});
            }
        }
    }
    return found.take();
}

std::vector<Finding> checkToroid(const DesignValues &values, const RingContext &context)
{
    using Q = Quantity;
    if (!allPresent(values, kToroidInputs))
        return {};
    Findings found(values);
    const double d1 = found[Q::OuterDiameter], d2 = found[Q::InnerDiameter], h = found[Q::CoreHeight],
                 mu = found[Q::Permeability], l = found[Q::WantedInductance], i = found[Q::Current];
    // The mean magnetic path, the mean circumference of the ring.
    const double path = kPiDouble * (d1 + d2) / 2;

    // The ring as it would be wound (calc/ringdesign.h), as the ring picker
    // designs it: the window's size and μ, the known ring's coating and
    // material, the carried design. No figures where the inputs make no ring.
    const Ring *ring = context.ring;
    const Material *material = ring ? ring->material : nullptr;
    RingDesignInput input;
    input.d1 = d1;
    input.d2 = d2;
    input.h = h;
    input.mu = mu;
    input.material = material;
    input.inductance = l;
    input.current = i;
    input.carried = context.carried;
    if (ring && ring->hasCoated) {
        input.hasCoated = true;
        input.coatedD1 = ring->coatedD1;
        input.coatedD2 = ring->coatedD2;
        input.coatedH = ring->coatedH;
    }
    const RingDesign design = designRing(input);
    const bool designed = design.turns > 0;
    // The rule the core's saturation follows: a known ferrite's hot Bsat, a
    // known powder's DC-bias fit, or with neither, by μ, a powder's gradual
    // loss or the ferrites' 0,3 T.
    const bool ferrite = material && material->kind == MaterialKind::Ferrite && design.fluxLimit > 0;
    const bool biased = material && isPowder(material->kind) && material->hasBias;
    const bool powderByMu = !ferrite && !biased && (material ? isPowder(material->kind) : inPowderRange(mu));
    const bool ferriteThreshold = !ferrite && !biased && !powderByMu;
    const auto named = [&](Q result, Check check, Values v) {
        Finding f{result, check, v, result};
        f.material = material;
        return f;
    };

    if (found.written(Q::Turns)) {
        const double n = found[Q::Turns];
        found.warnEachNonPositive(Q::Turns);
        // The winding for the wire's current; N is computed without it.
        const bool wound = found.valid() && n > 0 && designed;
        // Several wires in parallel are figured as one bare conductor of their
        // cross-section (ringdesign.h): their room and loss a lower bound, warned
        // of as the picker judges them.
        const bool round = design.wireCopper > 0;
        const double parallel = round ? 0.0 : 1.0;
        // The picker's first rule, NoBareDimensions: the fields hold the ring's envelope.
        if (found.valid() && ring && ring->basis == DimsBasis::CoatedEnvelope)
            found.warn(named(Q::Turns, Check::EnvelopeOnly, {}));
        if (wound && design.noWholeTurns)
            found.warn(named(Q::Turns, Check::NoWholeTurns, {design.turns, design.inductanceAtCurrent, l}));
        if (wound && above(design.inductanceAtCurrent / l, 1 + kMaxWholeTurnsExcess))
            found.warn(Q::Turns, Check::TooManyTurns, {design.turns, design.inductanceAtCurrent, l});
        if (wound &&
            (above(design.fill, kMaxWindingFill) || design.heldTurns < design.turns || design.tooManyLayers))
            found.warn(Q::Turns, Check::WindingDoesNotFit,
                       {design.fill, design.heldTurns, design.turns, (design.tooManyLayers ? 1.0 : 0.0) + 2 * parallel});
        if (wound && above(design.temperatureRise, kMaxTemperatureRise))
            found.warn(Q::Turns, Check::TooHot,
                       {design.temperatureRise, design.riseIsLowerBound ? 1.0 : 0.0, parallel});
        if (found.derive(Q::Turns)) {
            const double factor = quotient(l, n * n);  // the ideal ring's AL
            if (designed && biased) {
                found.add(named(Q::Turns, Check::BiasedTurns,
                                {design.turns, design.permeabilityLeft, design.inductanceAtCurrent,
                                 design.inductanceAtZero}));
            } else if (designed) {
                const double whole = design.turns;
                found.add(Q::Turns, Check::WholeTurns,
                          {whole, factor * whole * whole, quotient(mu * kMu0 * whole * i, path)});
            }
            found.add(Q::Turns, Check::InductanceFactor, {factor, mu});
            if (designed) {
                found.add(Q::Turns, Check::WireCurrent, {design.wireCurrent, design.carried ? 1.0 : 0.0});
                if (!round) {
                    found.add(Q::Turns, Check::ParallelWires, {design.wireArea, design.wireComputed});
                } else {
                    found.add(Q::Turns, Check::WireDiameter,
                              {design.wireArea, design.wireComputed, design.wireCopper, design.wireOverall});
                    if (design.layers > 0)
                        found.add(Q::Turns, Check::WindingLayers,
                                  {design.firstLayer, design.layers, design.lastLayer, design.fill});
                    found.add(Q::Turns, Check::WireLength,
                              {design.length, design.r20, design.r100, design.copperLoss});
                    if (design.hasCoreLoss)
                        found.add(Q::Turns, Check::CoreLoss,
                                  {design.fluxSwing, design.fluxSwing / 2, design.coreLoss,
                                   context.carried->frequency});
                    found.add(Q::Turns, Check::TemperatureRise,
                              {design.temperatureRise, design.copperLoss + design.coreLoss, design.surface,
                               design.riseIsLowerBound ? 1.0 : 0.0});
                }
            }
        }
    }
    if (found.written(Q::FluxDensity)) {
        const double b = found[Q::FluxDensity];
        // H = N·I / lср on the mean path; B = µ µ0 H where N is missing (no calculation leaves it so).
        const double field = found.written(Q::Turns) ? quotient(found[Q::Turns] * i, path) : quotient(b, mu * kMu0);
        const double oersted = field / kAmperePerMetrePerOersted;  // a constant divisor
        // B grows with the current: at I·kFerriteSaturation/B it is the threshold.
        const double saturating = quotient(i * kFerriteSaturation, b);
        const bool saturated = ferriteThreshold && above(b, kFerriteSaturation);
        if (saturated)
            found.warn(Q::FluxDensity, Check::CoreSaturation, {field, oersted, saturating, mu});
        const bool pastLimit = ferrite && designed && above(design.flux / design.fluxLimit, 1);
        if (pastLimit)
            found.warn(named(Q::FluxDensity, Check::FerriteSaturation,
                             {design.flux, design.fluxLimit, design.limitCurrent, design.turns}));
        const double biasField = design.field / kAmperePerMetrePerOersted;
        if (biased && designed && below(design.permeabilityLeft, kMinPermeabilityLeft))
            found.warn(named(Q::FluxDensity, Check::PermeabilityLost,
                             {design.permeabilityLeft, design.field, biasField, design.turns}));
        found.warnEachNonPositive(Q::FluxDensity);
        if (found.derive(Q::FluxDensity)) {
            found.add(Q::FluxDensity, Check::FieldStrength, {field, oersted});
            if (biased && designed)
                found.add(named(Q::FluxDensity, Check::BiasedField,
                                {design.field, biasField, design.flux, design.turns}));
            if (ferriteThreshold && !saturated)
                found.add(Q::FluxDensity, Check::SaturationCurrent, {saturating});
            if (ferrite && designed && !pastLimit)
                found.add(named(Q::FluxDensity, Check::FerriteLimitCurrent,
                                {design.limitCurrent, design.fluxLimit, design.flux, design.turns}));
            if (powderByMu)
                found.add(Q::FluxDensity, Check::PowderPermeability, {field, oersted});
        }
    }
    return found.take();
}

}  // namespace voltrane
