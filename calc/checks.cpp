#include "calc/checks.h"

#include "calc/calculation.h"
#include "calc/constants.h"
#include "calc/fieldnumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace voltrane {

namespace {

// π at the checks' double precision.
constexpr double kPiDouble = static_cast<double>(kPi);
// One oersted is 1000 / 4π A/m.
constexpr double kAmperePerMetrePerOersted = 1000 / (4 * kPiDouble);
// Past this many layers no ring is wound: a winding that needs more is not
// counted in layers (its fill tells that it does not fit).
constexpr int kMaxLayersCounted = 1000;

// A decimal text as the nearest double; past the double range an infinity
// (a standard value above the largest double), below it zero.
double fromText(const std::string &text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    static_cast<void>(end);
    if (ec == std::errc::result_out_of_range) {
        const std::size_t e = text.find('e');
        return e != std::string::npos && text[e + 1] == '-' ? 0 : HUGE_VAL;
    }
    return value;
}

// The value rounded to kCompareDigits significant digits (the nearest double
// to that decimal), read without the C locale.
double compared(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    const Scientific d = RoundedScientific(value, kCompareDigits);
    const double magnitude = fromText(d.mantissa + "e" + std::to_string(d.exponent));
    return value < 0 ? -magnitude : magnitude;
}

// A standard series' value from its step, a whole number (22 for 2,2 in
// tenths), as the nearest double to step × 10^exponent: 22e-7, not 2,2 × 10^-6.
double standard(int step, int exponent) { return fromText(std::to_string(step) + "e" + std::to_string(exponent)); }

// The value of a standard series at or above a positive value, or the one at
// or below it, compared at kCompareDigits. The series' steps are one decade's
// from 1 up, in units of 10^-shift: 10 12 15 … with shift 1 for E12.
template <std::size_t N>
double seriesNeighbour(double value, const int (&series)[N], int shift, bool upward)
{
    const Scientific d = RoundedScientific(value, kCompareDigits);
    const double mantissa = fromText(d.mantissa);  // 1 ≤ mantissa < 10
    const auto stepValue = [&](int step) { return standard(step, -shift); };
    if (upward) {
        const int *found = std::find_if(std::begin(series), std::end(series),
                                        [&](int step) { return stepValue(step) >= mantissa; });
        if (found == std::end(series))
            return standard(series[0], d.exponent + 1 - shift);  // past the last: the next decade's first
        return standard(*found, d.exponent - shift);
    }
    const int *found = std::begin(series);  // the first is 1: never above the mantissa
    for (const int *step = std::begin(series); step != std::end(series); ++step)
        if (stepValue(*step) <= mantissa)
            found = step;
    return standard(*found, d.exponent - shift);
}

// The E12 series in tenths (IEC 60063): 10 is 1,0.
constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
// The R20 nominal diameters of round copper winding wire (IEC 60317), in
// hundredths: 100 is 1,00 (× 10ⁿ mm).
constexpr int kR20[] = {100, 112, 125, 140, 160, 180, 200, 224, 250, 280,
                        315, 355, 400, 450, 500, 560, 630, 710, 800, 900};

// a / b without dividing by zero: an infinity or a NaN there instead, which
// leaves the figure out (a derived value that no double holds is not given).
double quotient(double a, double b)
{
    if (b == 0)
        return a == 0 ? std::numeric_limits<double>::quiet_NaN() : std::copysign(HUGE_VAL, a) * std::copysign(1.0, b);
    return a / b;
}

bool below(double value, double limit) { return compared(value) < limit; }
bool above(double value, double limit) { return compared(value) > limit; }

// The whole number at or below a value, compared at kCompareDigits: 33,99999999999999 turns are 34.
double wholeAtOrBelow(double value) { return std::floor(compared(value)); }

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

    void warn(Quantity result, Check check, Values values = {})
    {
        out_.push_back({result, check, values, result});
        invalid_ = invalid_ || invalidates(check);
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
    void add(Quantity result, Check check, Values values)
    {
        if (allFinite(values))
            out_.push_back({result, check, values, result});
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

// The copper of a ring's winding: whole turns of the wire for its current,
// wound in layers inward on the hole's circumference.
struct Winding {
    double area = 0;      // the cross-section the current needs at kWindingCurrentDensity (m²)
    double computed = 0;  // the round wire of that cross-section (m)
    double nominal = 0;   // the R20 nominal diameter at or above it (m); above kMaxRoundWireDiameter: none
    bool round = false;   // whether a round wire of a nominal diameter carries it
    double fill = 0;      // the share of the hole's area the copper takes
    double firstLayer = 0;  // the turns on the hole's inner circumference
    double layers = 0;    // the layers the turns take; 0 where they are not counted
    double held = 0;      // the turns the hole's layers hold where that is fewer than the turns; else the turns
};

// Layer k (from 1) of wire d inside a hole of diameter D2 lies on the
// circumference of diameter D2 − (2k − 1)·d and holds ⌊π(D2 − (2k − 1)d)/d⌋ turns.
Winding winding(double turns, double current, double d2)
{
    Winding w;
    w.area = current / kWindingCurrentDensity;
    w.computed = std::sqrt(4 * w.area / kPiDouble);
    w.nominal = r20AtOrAbove(w.computed);
    w.round = !above(w.nominal, kMaxRoundWireDiameter);
    if (!w.round || !(w.nominal > 0))
        return w;  // a wire thinner than the smallest double has no figures
    const double d = w.nominal;
    w.fill = quotient(turns * d * d, d2 * d2);
    const auto layerTurns = [&](int k) {
        const double turnsOn = wholeAtOrBelow(kPiDouble * (d2 - (2 * k - 1) * d) / d);
        return turnsOn > 0 ? turnsOn : 0;
    };
    w.firstLayer = layerTurns(1);
    w.held = turns;
    double wound = 0;
    for (int k = 1; k <= kMaxLayersCounted; ++k) {
        const double onLayer = layerTurns(k);
        if (!(onLayer >= 1)) {  // the wire does not pass what is left of the hole
            w.held = wound;
            return w;
        }
        wound += onLayer;
        if (wound >= turns) {
            w.layers = k;
            return w;
        }
    }
    return w;  // past kMaxLayersCounted: not counted
}

}  // namespace

double wholeAtOrAbove(double value) { return std::ceil(compared(value)); }

double e12AtOrAbove(double value) { return seriesNeighbour(value, kE12, 1, true); }
double e12AtOrBelow(double value) { return seriesNeighbour(value, kE12, 1, false); }
double r20AtOrAbove(double diameter) { return seriesNeighbour(diameter, kR20, 2, true); }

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
                found.add(Q::DutyCycle, Check::InputCapacitorRms, {iout * std::sqrt(d * (1 - d)), iout / 2});
        }
    }
    if (found.written(Q::Inductance)) {
        const double l = found[Q::Inductance];
        warnNotBelow(Q::Inductance);
        found.warnEachNonPositive(Q::Inductance);
        if (found.derive(Q::Inductance)) {
            found.add(Q::Inductance, Check::StandardValue, {e12AtOrBelow(l), e12AtOrAbove(l), l});
            if (below(f, kAudibleLimit))
                found.add(Q::Inductance, Check::AudibleFrequency, {f});
        }
    }
    if (found.written(Q::Capacitance)) {
        const double c = found[Q::Capacitance];
        warnNotBelow(Q::Capacitance);
        found.warnEachNonPositive(Q::Capacitance);
        if (found.derive(Q::Capacitance)) {
            found.add(Q::Capacitance, Check::StandardValue, {e12AtOrBelow(c), e12AtOrAbove(c), c});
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
    static_cast<void>(context);  // the ring's material and the carried design: not read yet
    using Q = Quantity;
    if (!allPresent(values, kToroidInputs))
        return {};
    Findings found(values);
    const double d1 = found[Q::OuterDiameter], d2 = found[Q::InnerDiameter], h = found[Q::CoreHeight],
                 mu = found[Q::Permeability], l = found[Q::WantedInductance], i = found[Q::Current];
    // The mean magnetic path, the mean circumference of the ring.
    const double path = kPiDouble * (d1 + d2) / 2;

    if (found.written(Q::Turns)) {
        const double n = found[Q::Turns];
        const double whole = wholeAtOrAbove(n);
        found.warnEachNonPositive(Q::Turns);
        // The winding for the ring's current; N is computed without it.
        const Winding w = found.valid() && n > 0 && i > 0 ? winding(whole, i, d2) : Winding{};
        const bool wound = w.nominal > 0;
        if (wound && w.round && (above(w.fill, kMaxWindingFill) || w.held < whole))
            found.warn(Q::Turns, Check::WindingDoesNotFit, {w.fill, w.held, whole});
        if (found.derive(Q::Turns)) {
            const double factor = quotient(l, n * n);  // the ideal ring's AL
            if (i > 0)
                found.add(Q::Turns, Check::WholeTurns,
                          {whole, factor * whole * whole, quotient(mu * kMu0 * whole * i, path)});
            found.add(Q::Turns, Check::InductanceFactor, {factor, mu});
            if (wound && !w.round) {
                found.add(Q::Turns, Check::ParallelWires, {w.area, w.computed});
            } else if (wound) {
                const double d = w.nominal;
                found.add(Q::Turns, Check::WireDiameter, {w.area, w.computed, d});
                if (w.layers > 0)
                    found.add(Q::Turns, Check::WindingLayers, {w.firstLayer, w.layers});
                // A turn goes across both faces and up both sides of the ring,
                // on the circle through the wire's centre.
                const double length = whole * ((d1 - d2) + 2 * h + kPiDouble * d);
                const double resistance = kCopperResistivity * length / (kPiDouble * d * d / 4);
                found.add(Q::Turns, Check::WireLength, {length, resistance, i * i * resistance});
            }
        }
    }
    if (found.written(Q::FluxDensity)) {
        const double b = found[Q::FluxDensity];
        // H = N·I / lₑ; B = µ µ0 H where N is missing (no calculation leaves it so).
        const double field = found.written(Q::Turns) ? quotient(found[Q::Turns] * i, path) : quotient(b, mu * kMu0);
        const double oersted = field / kAmperePerMetrePerOersted;  // a constant divisor
        // B grows with the current: at I·kFerriteSaturation/B it is the threshold.
        const double saturating = quotient(i * kFerriteSaturation, b);
        const bool saturated = above(b, kFerriteSaturation);
        if (saturated)
            found.warn(Q::FluxDensity, Check::CoreSaturation, {field, oersted, saturating, mu});
        found.warnEachNonPositive(Q::FluxDensity);
        if (found.derive(Q::FluxDensity)) {
            found.add(Q::FluxDensity, Check::FieldStrength, {field, oersted});
            if (!saturated)
                found.add(Q::FluxDensity, Check::SaturationCurrent, {saturating});
        }
    }
    return found.take();
}

}  // namespace voltrane
