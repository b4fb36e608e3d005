#include "calc/checks.h"

#include "calc/calculation.h"
#include "calc/fieldnumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace voltrane {

namespace {

// The magnetic constant and π, as the toroid's calculation takes them.
constexpr double kMu0 = 1.2566370614359173e-06;
constexpr double kPi = 3.14159265358979323846;
// One oersted is 1000 / 4π A/m.
constexpr double kAmperePerMetrePerOersted = 1000 / (4 * kPi);

// A double's significant digits and decimal exponent, rounded to `digits`
// significant digits: "d.ddd" and e for d.ddd × 10^e.
struct Decimal {
    std::string mantissa;
    int exponent;
};

Decimal decimal(double value, int digits)
{
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   digits - 1).ptr;
    const std::string sci(buf, end);
    const std::size_t e = sci.find('e');
    return {sci.substr(0, e), std::stoi(sci.substr(e + 1))};
}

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
    const Decimal d = decimal(value, kCompareDigits);
    const double magnitude = fromText(d.mantissa + "e" + std::to_string(d.exponent));
    return value < 0 ? -magnitude : magnitude;
}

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

bool allFinite(const std::array<double, 3> &values)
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
    // The unit of the field: µH and µF for L and C, the SI unit otherwise.
    const bool micro = result == Quantity::Inductance || result == Quantity::Capacitance;
    const Wide inField = micro ? Wide(value) * Wide(1e6) : Wide(value);
    if (!std::isfinite(inField))
        return false;  // past the double range in µ units: never written as a result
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

    void warn(Quantity result, Check check, std::array<double, 3> values = {})
    {
        out_.push_back({result, check, values, result});
        noFoundation_ = noFoundation_ || check == Check::OutputNotBelowInput;
    }
    void warnNonPositive(Quantity result, Quantity input)
    {
        out_.push_back({result, Check::NonPositiveInput, {}, input});
        noFoundation_ = true;
    }
    // Starts a result's derived values: none for a result that is not above
    // zero or whose design does not stand (output not below input, an input
    // not above zero). Returns whether it gets them.
    bool derive(Quantity result)
    {
        const bool yes = !noFoundation_ && (*this)[result] > 0;
        noFoundation_ = false;
        if (yes && shownRoughly(result, (*this)[result]))
            add(result, Check::PreciseValue, {(*this)[result]});
        return yes;
    }
    // A derived value; one that no double holds is left out.
    void add(Quantity result, Check check, std::array<double, 3> values)
    {
        if (allFinite(values))
            out_.push_back({result, check, values, result});
    }
    std::vector<Finding> take() { return std::move(out_); }

private:
    const DesignValues &values_;
    std::vector<Finding> out_;
    bool noFoundation_ = false;
};

template <std::size_t N>
bool allPresent(const DesignValues &values, const std::array<Quantity, N> &quantities)
{
    return std::all_of(quantities.begin(), quantities.end(),
                       [&](Quantity q) { return valueOf(values, q).has_value(); });
}

// The inputs in the order the window shows them, for the words.
constexpr std::array<Quantity, 6> kConverterInputsOnScreen{Quantity::VinMax, Quantity::Vout,      Quantity::IoutMax,
                                                           Quantity::Lir,    Quantity::Frequency, Quantity::Ripple};
constexpr std::array<Quantity, 6> kToroidInputsOnScreen{Quantity::OuterDiameter, Quantity::InnerDiameter,
                                                        Quantity::CoreHeight,    Quantity::Permeability,
                                                        Quantity::WantedInductance, Quantity::Current};

template <std::size_t N>
void warnEachNonPositive(Findings &findings, Quantity result, const std::array<Quantity, N> &inputs)
{
    for (Quantity input : inputs)
        if (!(findings[input] > 0))
            findings.warnNonPositive(result, input);
}

}  // namespace

double wholeAtOrAbove(double value) { return std::ceil(compared(value)); }

double e12AtOrAbove(double value)
{
    // The series in tenths: 10 is 1,0.
    static constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
    const Decimal d = decimal(value, kCompareDigits);
    const double mantissa = fromText(d.mantissa);  // 1 ≤ mantissa < 10
    int exponent = d.exponent;
    int tenths = 10;
    const int *standard = std::find_if(std::begin(kE12), std::end(kE12),
                                       [&](int e12) { return e12 / 10.0 >= mantissa; });
    if (standard == std::end(kE12))
        ++exponent;  // past 8,2: the next decade's 1,0
    else
        tenths = *standard;
    // The nearest double to the standard value itself: 22e-7, not 2,2 × 10^-6.
    return fromText(std::to_string(tenths) + "e" + std::to_string(exponent - 1));
}

std::vector<Finding> checkConverter(const DesignValues &values)
{
    using Q = Quantity;
    if (!allPresent(values, kConverterInputs))
        return {};
    Findings found(values);
    const double vin = found[Q::VinMax], vout = found[Q::Vout], lir = found[Q::Lir], f = found[Q::Frequency];

    if (found.written(Q::Iripple)) {
        if (below(lir, kLirMin))
            found.warn(Q::Iripple, Check::RippleRatioLow);
        if (above(lir, kLirMax))
            found.warn(Q::Iripple, Check::RippleRatioHigh, {found[Q::Iripple] / 2});
        warnEachNonPositive(found, Q::Iripple, kConverterInputsOnScreen);
        if (found.derive(Q::Iripple))
            found.add(Q::Iripple, Check::DiscontinuousLoad, {found[Q::Iripple] / 2});
    }
    if (found.written(Q::Ipeak)) {
        warnEachNonPositive(found, Q::Ipeak, kConverterInputsOnScreen);
        found.derive(Q::Ipeak);
    }
    if (found.written(Q::DutyCycle)) {
        const double d = found[Q::DutyCycle];
        if (vout >= vin)
            found.warn(Q::DutyCycle, Check::OutputNotBelowInput);
        const double on = quotient(d, f), off = quotient(1 - d, f);
        if (d > 0 && d < 1 && f > 0 && below(std::min(on, off), kMinSwitchingTime))
            found.warn(Q::DutyCycle, Check::ShortSwitchingTime, {on, off});
        warnEachNonPositive(found, Q::DutyCycle, kConverterInputsOnScreen);
        if (found.derive(Q::DutyCycle))
            found.add(Q::DutyCycle, Check::SwitchingTimes, {on, off});
    }
    if (found.written(Q::Inductance)) {
        if (vout >= vin)
            found.warn(Q::Inductance, Check::OutputNotBelowInput);
        warnEachNonPositive(found, Q::Inductance, kConverterInputsOnScreen);
        if (found.derive(Q::Inductance)) {
            found.add(Q::Inductance, Check::StandardValue, {e12AtOrAbove(found[Q::Inductance])});
            if (below(f, kAudibleLimit))
                found.add(Q::Inductance, Check::AudibleFrequency, {f});
        }
    }
    if (found.written(Q::Capacitance)) {
        warnEachNonPositive(found, Q::Capacitance, kConverterInputsOnScreen);
        if (found.derive(Q::Capacitance)) {
            const double iripple = found[Q::Iripple];
            found.add(Q::Capacitance, Check::StandardValue, {e12AtOrAbove(found[Q::Capacitance])});
            found.add(Q::Capacitance, Check::EsrLimit, {quotient(found[Q::Ripple], iripple)});
            found.add(Q::Capacitance, Check::RmsRippleCurrent, {iripple / std::sqrt(12.0)});
        }
    }
    return found.take();
}

std::vector<Finding> checkToroid(const DesignValues &values)
{
    using Q = Quantity;
    if (!allPresent(values, kToroidInputs))
        return {};
    Findings found(values);
    const double d1 = found[Q::OuterDiameter], d2 = found[Q::InnerDiameter], mu = found[Q::Permeability],
                 l = found[Q::WantedInductance], i = found[Q::Current];
    // The mean magnetic path, the mean circumference of the ring.
    const double path = kPi * (d1 + d2) / 2;

    if (found.written(Q::Turns)) {
        const double n = found[Q::Turns];
        warnEachNonPositive(found, Q::Turns, kToroidInputsOnScreen);
        if (found.derive(Q::Turns)) {
            const double whole = wholeAtOrAbove(n);
            const double factor = quotient(l, n * n);  // the ideal ring's AL
            found.add(Q::Turns, Check::WholeTurns,
                      {whole, factor * whole * whole, quotient(mu * kMu0 * whole * i, path)});
            found.add(Q::Turns, Check::InductanceFactor, {factor});
        }
    }
    if (found.written(Q::FluxDensity)) {
        // H = N·I / lₑ; B = µ µ0 H where N is missing (no calculation leaves it so).
        const double h = found.written(Q::Turns) ? quotient(found[Q::Turns] * i, path)
                                                 : quotient(found[Q::FluxDensity], mu * kMu0);
        const std::array<double, 3> strength{h, h / kAmperePerMetrePerOersted, 0};  // a constant divisor
        if (above(found[Q::FluxDensity], kFerriteSaturation))
            found.warn(Q::FluxDensity, Check::CoreSaturation, strength);
        warnEachNonPositive(found, Q::FluxDensity, kToroidInputsOnScreen);
        if (found.derive(Q::FluxDensity))
            found.add(Q::FluxDensity, Check::FieldStrength, strength);
    }
    return found.take();
}

}  // namespace voltrane
