// libFuzzer target over everything a user can type or paste into a field.
//
// Input layout: byte 0 picks the decimal separator, byte 1 what to run, and
// the rest is UTF-8 (malformed bytes read as U+FFFD) split into field texts
// at 0x1E.
// Checks real invariants, aborting on the first one broken:
//  - parsing gives a finite double or the parse/overflow error, never more;
//  - a result text is the fixed form with exactly three decimals or the
//    exponent form, and reads back within half a unit of its last digit
//    (plus the error of the 18 significant digits it is rounded from);
//  - a calculation delivers its outputs in order and either all of them or a
//    prefix followed by one of the four messages; a parse failure names one
//    of its input texts and delivers nothing;
//  - the design checks of whatever it delivered never fail: each finding is
//    on a delivered result, a non-positive input is one, a derived value is
//    finite and reads back from its four digits, a standard value lies at or
//    just above its result and whole turns within one turn above N (both
//    compared at 12 significant digits), with or without a catalogue ring
//    and a carried design;
//  - the ring picker's design of that catalogue ring, its own size at the L
//    and I typed, ends and gives figures, never NaN, and whole turns.
// Run with -timeout: a search that never ends is a failure too.

#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/catalogue.h"
#include "calc/checks.h"
#include "calc/fieldnumber.h"
#include "calc/ringdesign.h"
#include "calc/text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace voltrane;

namespace {

[[noreturn]] void broken(const char *what, const std::u32string &text = {})
{
    std::fprintf(stderr, "invariant broken: %s [%s]\n", what, toUtf8(text).c_str());
    std::abort();
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// [-]digits sep ddd, no superfluous leading zero
bool isFixedForm(const std::u32string &t, char32_t sep)
{
    std::size_t i = t.size() > 0 && t[0] == U'-' ? 1 : 0;
    const std::size_t intBegin = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const std::size_t intLen = i - intBegin;
    if (intLen == 0 || (intLen > 1 && t[intBegin] == U'0'))
        return false;
    if (i + 4 != t.size() || t[i] != sep)
        return false;
    return isDigit(t[i + 1]) && isDigit(t[i + 2]) && isDigit(t[i + 3]);
}

// [-]d sep ddd E+dd[d...], leading digit not 0
bool isExponentForm(const std::u32string &t, char32_t sep)
{
    std::size_t i = t.size() > 0 && t[0] == U'-' ? 1 : 0;
    if (t.size() < i + 9)
        return false;
    if (!isDigit(t[i]) || t[i] == U'0' || t[i + 1] != sep || !isDigit(t[i + 2]) ||
        !isDigit(t[i + 3]) || !isDigit(t[i + 4]) || t[i + 5] != U'E' || t[i + 6] != U'+')
        return false;
    for (std::size_t k = i + 7; k < t.size(); ++k)
        if (!isDigit(t[k]))
            return false;
    return true;
}

bool isKnownMessage(const CalcError &e)
{
    const std::string &m = e.message();
    switch (e.kind()) {
    case CalcError::Kind::DivisionByZero: return m == "Floating point division by zero";
    case CalcError::Kind::InvalidOperation: return m == "Invalid floating point operation";
    case CalcError::Kind::Overflow: return m == "Floating point overflow";
    case CalcError::Kind::InvalidNumber: {
        const std::string tail = "' is not a valid floating point value";
        return m.size() > tail.size() && m.front() == '\'' &&
               m.compare(m.size() - tail.size(), tail.size(), tail) == 0;
    }
    }
    return false;
}

void checkResultText(Wide value, char32_t sep)
{
    const std::u32string text = FormatResult(value, sep);
    const bool fixed = isFixedForm(text, sep);
    if (!fixed && !isExponentForm(text, sep))
        broken("result text of neither form", text);
    const Wide magnitude = std::fabs(value);
    Wide back;
    try {
        back = parseFieldWide(text, sep);
    } catch (const CalcError &) {
        // Four significant digits of the wide format's largest values may
        // round past its range; nothing the calculations show comes near.
        if (magnitude > std::numeric_limits<Wide>::max() / Wide(1.001))
            return;
        broken("result text does not read back", text);
    }
    const Wide err = std::fabs(back - value);
    // 18 significant digits are exact to half a unit of the 18th (5e-18
    // relative); reading back adds the wide format's own rounding.
    const Wide digitsErr = magnitude * Wide(6e-18);
    const Wide allowed = fixed ? Wide(0.0005) * (1 + Wide(1e-15)) + digitsErr
                               : magnitude * Wide(0.0005) * (1 + Wide(1e-12)) + digitsErr;
    if (!(err <= allowed))
        broken("result text does not read back within half its last digit", text);
    if (fixed && (magnitude >= Wide(1e18)))
        broken("fixed form past 10^18", text);
}

void checkParse(const std::u32string &text, char32_t sep)
{
    double value;
    try {
        value = ParseFieldNumber(text, sep);
    } catch (const CalcError &e) {
        if (e.kind() == CalcError::Kind::InvalidNumber) {
            if (e.message() != CalcError::invalidNumber(text).message())
                broken("parse message does not carry the whole text", text);
        } else if (e.kind() != CalcError::Kind::Overflow) {
            broken("parse failed with a message other than parse or overflow", text);
        }
        return;
    }
    if (!std::isfinite(value))
        broken("parse gave a non-finite value", text);
    checkResultText(value, sep);
}

// A figure of the checks with four significant digits reads back within
// half a unit of its last digit.
void checkFigure(double value, char32_t sep)
{
    const std::u32string text = FormatSignificant(value, 4, sep);
    if (sep != U',' && sep != U'.')
        return;  // a separator the grammar would take for something else
    if (std::fabs(value) < std::numeric_limits<double>::min() * 1e3)
        return;  // near the subnormals the wide format may read zero
    Wide back;
    try {
        back = parseFieldWide(text, sep);
    } catch (const CalcError &) {
        broken("a checks' figure does not read back", text);
    }
    if (!(std::fabs(back - value) <= std::fabs(Wide(value)) * Wide(5.0001e-4)))
        broken("a checks' figure does not read back within half its last digit", text);
}

void checkFindings(const std::vector<Finding> &findings, const DesignValues &values,
                   const std::vector<Quantity> &inputs, char32_t sep)
{
    QuantitySet invalid = 0;  // the results a warning has made invalid
    for (const Finding &f : findings) {
        const std::optional<double> result = values[static_cast<std::size_t>(f.result)];
        if (isInput(f.result) || !result)
            broken("a finding on a result not delivered");
        if (f.check == Check::NonPositiveInput) {
            const std::optional<double> input = values[static_cast<std::size_t>(f.input)];
            if (std::find(inputs.begin(), inputs.end(), f.input) == inputs.end() || !input || *input > 0)
                broken("a non-positive input that is not");
            if (!dependsOn(f.result, f.input))
                broken("a non-positive input warns a result not computed from it");
        }
        if (invalidates(f.check))
            invalid |= bitOf(f.result);
        if (isWarning(f.check))
            continue;
        if (invalid & bitOf(f.result))
            broken("a derived value on a result a warning made invalid");
        for (double v : f.values) {
            if (!std::isfinite(v))
                broken("a derived value that is not finite");
            checkFigure(v, sep);
        }
        // E12's widest step is 1,2 to 1,5; R20's 1,40 to 1,60.
        if (f.check == Check::StandardValue &&
            !(f.values[0] <= *result * (1 + 1e-11) && f.values[0] >= *result / 1.25 * (1 - 1e-11) &&
              f.values[1] >= *result * (1 - 1e-11) && f.values[1] <= *result * 1.25 * (1 + 1e-11)))
            broken("standard values not at or just below and above their result");
        // The wires table's thinnest wire is the least there is.
        if (f.check == Check::WireDiameter &&
            !(f.values[2] >= f.values[1] * (1 - 1e-11) &&
              f.values[2] <= std::max(f.values[1] * 1.15, catalogue().wires[0].copper) &&
              f.values[2] <= kMaxRoundWireDiameter * (1 + 1e-11) && f.values[3] > f.values[2]))
            broken("a nominal wire not at or just above the diameter computed, or not thinner than its enamel");
        if (f.check == Check::ParallelWires && !(f.values[1] > kMaxRoundWireDiameter))
            broken("parallel wires for a diameter a round wire has");
        if (f.check == Check::WindingLayers &&
            !(f.values[0] >= 1 && f.values[1] >= 1 && f.values[1] == std::floor(f.values[1])))
            broken("layers of no turns");
        if (f.check == Check::WholeTurns &&
            !(f.values[0] >= *result * (1 - 1e-11) && f.values[0] <= *result * (1 + 1e-11) + 1 &&
              f.values[0] == std::floor(f.values[0])))
            broken("whole turns not the whole number at or above N");
    }
}

// The texts are handed to the calculation's inputs in the order given, one
// for each input.
template <typename Calc, typename Checks>
void checkCalculation(Calc calc, Checks checks, const std::vector<Quantity> &inputs,
                      const std::vector<std::u32string> &texts, const std::vector<Quantity> &fields, char32_t sep)
{
    const FieldReader reader = [&](Quantity q) {
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i] == q)
                return texts[i];
        broken("asked for a quantity that is not an input");
    };
    std::size_t delivered = 0;
    DesignValues told{}, values{};
    const auto checkDelivered = [&] { checkFindings(checks(values), values, inputs, sep); };
    try {
        calc(reader, sep,
             [&](Quantity field, const std::u32string &text) {
                 if (delivered >= fields.size() || field != fields[delivered])
                     broken("output delivered out of order", text);
                 if (!isFixedForm(text, sep) && !isExponentForm(text, sep))
                     broken("output text of neither form", text);
                 ++delivered;
                 values[static_cast<std::size_t>(field)] = told[static_cast<std::size_t>(field)];
             },
             [&](Quantity q, double v) {
                 if (!std::isfinite(v))
                     broken("a value told that is not finite");
                 told[static_cast<std::size_t>(q)] = v;
                 if (isInput(q))
                     values[static_cast<std::size_t>(q)] = v;
             });
    } catch (const CalcError &e) {
        if (!isKnownMessage(e))
            broken("calculation stopped with an unknown message");
        if (e.kind() == CalcError::Kind::InvalidNumber) {
            if (delivered != 0)
                broken("outputs written before a parse failure");
            bool named = false;
            for (const std::u32string &in : texts)
                named = named || e.message() == CalcError::invalidNumber(in).message();
            if (!named)
                broken("parse failure names no input");
        }
        checkDelivered();
        return;
    }
    if (delivered != fields.size())
        broken("calculation ended without all its outputs");
    checkDelivered();
}

// The picker's design of a stock ring at the L and I texts, where both read
// (calc/ringdesign.h): as the picker judges every ring for the button's request.
void checkPickerDesign(const Ring &ring, const std::u32string &inductance, const std::u32string &current,
                       char32_t sep, const std::optional<CarriedDesign> &carried)
{
    double l = 0, i = 0;
    try {
        l = readField(Quantity::WantedInductance, inductance, sep);
        i = readField(Quantity::Current, current, sep);
    } catch (const CalcError &) {
        return;
    }
    const RingDesign r = designRing(ringInput(ring, l, i, carried));
    for (double v : {r.path, r.factor, r.turns, r.field, r.permeabilityLeft, r.inductanceAtCurrent,
                     r.inductanceAtZero, r.flux, r.wireCopper, r.fill, r.length, r.r20, r.r100, r.copperLoss,
                     r.fluxSwing, r.coreLoss, r.temperatureRise})
        if (std::isnan(v))
            broken("a picker's figure is NaN", inductance + U" / " + current);
    if (r.turns != std::floor(r.turns) || r.turns < 0)
        broken("a picker's turns are not whole", inductance + U" / " + current);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const char32_t separators[] = {U',', U'.', U'\u066B', U'\u00B7', U'e', U' '};
    const char32_t sep = separators[data[0] % (sizeof separators / sizeof separators[0])];
    const int mode = data[1] % 4;

    std::vector<std::u32string> fields;
    std::size_t start = 2;
    for (std::size_t i = 2; i <= size; ++i) {
        if (i == size || data[i] == 0x1E) {
            fields.push_back(fromUtf8(std::string_view(reinterpret_cast<const char *>(data + start), i - start)));
            start = i + 1;
        }
    }
    // One text for each input of either calculation, however many were given.
    fields.resize(std::max(kConverterInputs.size(), kToroidInputs.size()));

    switch (mode) {
    case 0:
        for (const std::u32string &f : fields)
            checkParse(f, sep);
        break;
    case 1:
        checkCalculation(calcConverterWithValues, checkConverter,
                         {kConverterInputs.begin(), kConverterInputs.end()}, fields,
                         {kConverterResults.begin(), kConverterResults.end()}, sep);
        break;
    case 2: {
        // The ring's checks alone, or told a catalogue ring (byte 1's upper
        // bits pick it) and the default converter's design as carried.
        const Catalogue &stock = catalogue();
        RingContext context;
        if (data[1] & 4)
            context.ring = &stock.rings[((data[1] >> 4) + 16 * size) % stock.ringCount];
        if (data[1] & 8)
            context.carried =
                CarriedDesign{15e3, 1.8, 6, std::sqrt(36 + 1.8 * 1.8 / 12), 12.0 * 12 / (24 * 15e3 * 0.3 * 6)};
        checkCalculation(calcToroidWithValues,
                         [&](const DesignValues &values) { return checkToroid(values, context); },
                         {kToroidInputs.begin(), kToroidInputs.end()}, fields,
                         {kToroidResults.begin(), kToroidResults.end()}, sep);
        static_assert(kToroidInputs[4] == Quantity::WantedInductance && kToroidInputs[5] == Quantity::Current);
        if (context.ring)
            checkPickerDesign(*context.ring, fields[4], fields[5], sep, context.carried);
        break;
    }
    case 3: {
        // Raw bit patterns straight into the formatter, the wide ones included.
        for (std::size_t i = 2; i + sizeof(Wide) <= size; i += sizeof(Wide)) {
            Wide v;
            std::memcpy(&v, data + i, sizeof v);
            if (!std::isfinite(v)) {
                try {
                    FormatResult(v, sep);
                } catch (const CalcError &e) {
                    continue;
                }
                broken("formatted a non-finite value");
            }
            checkResultText(v, sep);
        }
        break;
    }
    }
    return 0;
}
