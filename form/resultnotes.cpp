#include "form/resultnotes.h"

#include "calc/fieldnumber.h"
#include "calc/text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace voltrane::form {

namespace {

std::u32string u(const char *utf8) { return fromUtf8(utf8); }

// A figure the checks computed: four significant digits.
constexpr int kFigureDigits = 4;
// Between a number and its unit, and a symbol and «=»: no line breaks there.
constexpr char32_t kNoBreak = U'\u00A0';

// How the words name a quantity: its symbol in the quantity table.
std::u32string sym(Quantity quantity) { return u(symbolOf(quantity)); }

// The decimal exponent of a value rounded to `digits` significant digits:
// 999,96 to four digits is 1,000 × 10^3, exponent 3.
int roundedExponent(double value, int digits) { return RoundedScientific(value, digits).exponent; }

// A number, a no-break space, its unit.
std::u32string figure(const std::u32string &number, const char *unit) { return number + kNoBreak + u(unit); }

// A value with an SI prefix on its unit, so that the figure before it lies
// between 1 and 1000: 2.5e-9 F is «2,500 нФ». `digits` significant digits.
std::u32string withUnit(double value, const char *unit, char32_t sep, int digits = kFigureDigits)
{
    struct Prefix {
        int exponent;
        const char *name;
    };
    static const Prefix kPrefixes[] = {{-12, "п"}, {-9, "н"}, {-6, "мк"}, {-3, "м"}, {0, ""},
                                       {3, "к"},   {6, "М"},  {9, "Г"},   {12, "Т"}};
    const int exponent = roundedExponent(value, digits);
    const Prefix *chosen = &kPrefixes[0];
    for (const Prefix &p : kPrefixes)
        if (p.exponent <= exponent)
            chosen = &p;
    // Multiplying by a power of ten up to 10^12 is one rounding: the power is exact.
    const double scaled = chosen->exponent <= 0 ? value * std::pow(10.0, -chosen->exponent)
                                                : value / std::pow(10.0, chosen->exponent);
    return FormatSignificant(scaled, digits, sep) + kNoBreak + u(chosen->name) + u(unit);
}

std::u32string plain(double value, char32_t sep, int digits = kFigureDigits)
{
    return FormatSignificant(value, digits, sep);
}

// A whole count: «34», «9».
std::u32string count(double value, char32_t sep) { return plain(value, sep, 1); }

// A threshold as the words name it: «0,3», «20», without trailing zeros.
std::u32string bare(double value, char32_t sep)
{
    std::u32string text = FormatSignificant(value, 6, sep);
    if (text.find(sep) != std::u32string::npos) {
        while (text.back() == U'0')
            text.pop_back();
        if (text.back() == sep)
            text.pop_back();
    }
    return text;
}

// A share with one decimal, «6,4 %»; signed, «−1,0 %», «+21,5 %».
std::u32string percent(double fraction, char32_t sep, bool sign = false)
{
    char buf[400];
    const double value = fraction * 100;
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 1).ptr;
    std::u32string out;
    if (sign)
        out += value < 0 ? U'−' : U'+';
    for (const char *c = buf; c != end; ++c)
        out += *c == '.' ? sep : static_cast<char32_t>(*c);
    return figure(out, "%");
}

// A range from the literature, «0,3–0,5».
std::u32string range(double from, double to, char32_t sep) { return bare(from, sep) + U'–' + bare(to, sep); }

// A duration in ns below 1 µs, else in µs.
std::u32string duration(double seconds, char32_t sep)
{
    if (roundedExponent(seconds, kFigureDigits) < -6)
        return figure(plain(seconds * 1e9, sep), "нс");
    return figure(plain(seconds * 1e6, sep), "мкс");
}

// A length of wire in millimetres, as wire is given: «1,596 мм».
std::u32string millimetres(double metres, char32_t sep) { return figure(plain(metres * 1e3, sep), "мм"); }

// A resistance in Ω from 1 Ω up, else in mΩ, four significant digits always.
std::u32string ohms(double value, char32_t sep)
{
    if (roundedExponent(value, kFigureDigits) >= 0)
        return figure(plain(value, sep), "Ом");
    return figure(plain(value * 1e3, sep), "мОм");
}

// The Russian form of a noun after a whole number: 1 виток, 3 витка, 5 витков.
const char *pluralOf(double n, const char *one, const char *few, const char *many)
{
    const double tens = std::fmod(n, 100), units = std::fmod(n, 10);
    if (units == 1 && tens != 11)
        return one;
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        return few;
    return many;
}

// The symbol, a no-break space, «= »: «B = ».
std::u32string equals(const std::u32string &symbol) { return symbol + kNoBreak + U"= "; }

// The words of one finding, a line of the result's notes without the
// warning prefix. One switch over every Check, without a default: a check
// added without its words fails to build (-Werror=switch).
std::u32string wordsOf(Quantity result, const Finding &f, char32_t sep)
{
    using Q = Quantity;
    const auto &v = f.values;
    const char *unit = siUnitOf(result);
    const std::u32string density = figure(bare(kWindingCurrentDensity / 1e6, sep), "А/мм²");
    switch (f.check) {
    // Warnings.
    case Check::OutputNotBelowInput:
        return u("выходное напряжение не ниже входного: понижающий преобразователь не может дать на выходе "
                 "напряжение, равное входному или выше него");
    case Check::RippleRatioLow:
        return sym(Q::Lir) + u(" ниже ") + figure(bare(kLirMin * 100, sep), "%") +
               u(": дроссель получается большим, а отклик на скачки нагрузки медленным");
    case Check::RippleRatioHigh:
        return sym(Q::Lir) + u(" выше ") + figure(bare(kLirMax * 100, sep), "%") +
               u(": велики пиковый ток и пульсации на выходе, а при нагрузке ниже ") +
               equals(sym(Q::Lir) + u("/2 × ") + sym(Q::IoutMax)) + withUnit(v[0], "А", sep) +
               u(" ток дросселя становится прерывистым");
    case Check::ShortSwitchingTime: {
        const bool on = v[0] <= v[1];
        return u(on ? "длительность открытого состояния ключа " : "длительность закрытого состояния ключа ") +
               duration(on ? v[0] : v[1], sep) + u(" короче ") + figure(bare(kMinSwitchingTime * 1e9, sep), "нс") +
               u(on ? ": многие контроллеры не могут открывать ключ так коротко"
                    : ": многие контроллеры не могут закрывать ключ так коротко") +
               u(" (у них минимальная длительность открытого и закрытого состояния обычно ") +
               figure(U"50–200", "нс") + U")";
    }
    case Check::CoreSaturation: {
        std::u32string text = sym(Q::FluxDensity) + u(" выше ") + figure(bare(kFerriteSaturation, sep), "Тл") +
                              u(": ферритовый сердечник может насыщаться (у силовых ферритов насыщение ") +
                              figure(range(0.3, 0.5, sep), "Тл") + u(" при ") + figure(U"25", "°C") +
                              u(" и ниже при нагреве), и тогда индуктивность падает");
        if (std::isfinite(v[2]))
            text += u("; ") + figure(bare(kFerriteSaturation, sep), "Тл") + u(" этот дроссель даёт уже при токе ") +
                    withUnit(v[2], "А", sep);
        text += u("; снизить индукцию помогут меньшая ") + sym(Q::Permeability) +
                u(", кольцо большего размера или сердечник с зазором");
        if (inPowderRange(v[3])) {
            text += u("; у порошкового сердечника (насыщение ") + figure(range(0.75, 1.5, sep), "Тл") +
                    u(") проницаемость падает плавно: проверьте её по кривой материала");
            if (std::isfinite(v[0]) && std::isfinite(v[1]))
                text += u(" при ") + equals(u("H")) + withUnit(v[0], "А/м", sep) + u(" (") +
                        figure(plain(v[1], sep), "Э") + U")";
        }
        return text;
    }
    case Check::WindingDoesNotFit: {
        // A fill past any double (a ring of countless turns) is not a figure to give.
        std::u32string text = u("обмотка не помещается в кольцо: медь займёт ") +
                              (std::isfinite(v[0]) ? percent(v[0], sep) + u(" площади") : u("больше площади")) +
                              u(" отверстия, а при ручной намотке редко удаётся больше ") +
                              figure(bare(kMaxWindingFill * 100, sep), "%");
        if (v[1] < v[2])
            text += v[1] < 1 ? u("; провод не проходит в отверстие")
                             : u("; в отверстие проходит лишь ") + count(v[1], sep) + U' ' +
                                   u(pluralOf(v[1], "виток", "витка", "витков")) + u(" этого провода");
        return text;
    }
    case Check::NonPositiveInput:
        // The inputs not above zero are named together, on one line (notesFor).
        return sym(f.input);
    // Derived values.
    case Check::PreciseValue:
        return u("Точнее: ") + (*unit ? withUnit(v[0], unit, sep) : plain(v[0], sep));
    case Check::DiscontinuousLoad:
        return u("Ток дросселя прерывистый при нагрузке ниже ") + equals(sym(Q::Iripple) + u("/2")) +
               withUnit(v[0], "А", sep);
    case Check::InductorRmsCurrent:
        return u("Действующий ток дросселя ") +
               equals(u("√(") + sym(Q::IoutMax) + u("² + ") + sym(Q::Iripple) + u("²/12)")) +
               withUnit(v[0], "А", sep) + u(": по нему выбирают провод, а на насыщение сердечник проверяют по ") +
               sym(Q::Ipeak);
    case Check::SwitchingTimes:
        return u("Длительность открытого состояния ключа ") + duration(v[0], sep) + u(", закрытого ") +
               duration(v[1], sep);
    case Check::InputCapacitorRms:
        return u("Действующий ток входного конденсатора ") +
               equals(sym(Q::IoutMax) + u("·√(") + sym(Q::DutyCycle) + u("(1 − ") + sym(Q::DutyCycle) + u("))")) +
               withUnit(v[0], "А", sep) + u(" при ") + sym(Q::VinMax) +
               u(", наибольшем входном напряжении; при меньшем он может вырасти, но не выше ") +
               equals(sym(Q::IoutMax) + u("/2")) + withUnit(v[1], "А", sep);
    case Check::StandardValue:
        if (v[0] == v[1])
            return u("Номинал ряда E12: ") + withUnit(v[0], unit, sep, 2);
        return u("Ряд E12: ") + withUnit(v[0], unit, sep, 2) + u(" (") +
               percent(v[0] / v[2] - 1, sep, true) + u(") или ") + withUnit(v[1], unit, sep, 2) +
               u(" (") + percent(v[1] / v[2] - 1, sep, true) + U")";
    case Check::EsrLimit:
        return u("Ёмкость рассчитана без учёта ESR, а ") + equals(u("ESR")) + ohms(v[0], sep) +
               u(" уже само даёт пульсации ") + sym(Q::Ripple) +
               u(", поэтому выбирайте конденсатор с ESR намного меньше");
    case Check::RmsRippleCurrent:
        return u("Действующий ток пульсаций через конденсатор: ") + withUnit(v[0], "А", sep);
    case Check::AudibleFrequency:
        return u("Частота ниже ") + figure(bare(kAudibleLimit / 1000, sep), "кГц") +
               u(", в слышимом диапазоне: дроссель и конденсаторы могут свистеть");
    case Check::WholeTurns:
        return u("Целое число витков: ") + count(v[0], sep) + u(", с ним ") + equals(sym(Q::WantedInductance)) +
               withUnit(v[1], "Гн", sep) + u(", ") + equals(sym(Q::FluxDensity)) + withUnit(v[2], "Тл", sep);
    case Check::InductanceFactor:
        return u("AL идеального кольца: ") + figure(plain(v[0] * 1e9, sep), "нГн/виток²") +
               u("; сравните с каталожным AL сердечника (допуск ") +
               (inPowderRange(v[1]) ? figure(U"±8", "%") + u(" у порошковых, ") + figure(U"±20–30", "%") +
                                          u(" у ферритовых)")
                                    : figure(U"±20–30", "%") + u(" у ферритовых)"));
    case Check::WireDiameter:
        return u("Медный провод на ") + density + u(": номинал Ø") + kNoBreak + figure(bare(v[2] * 1e3, sep), "мм") +
               u(" (расчётный диаметр ") + millimetres(v[1], sep) + u(", сечение ") +
               figure(plain(v[0] * 1e6, sep), "мм²") + U")";
    case Check::ParallelWires:
        return u("Медный провод на ") + density + u(": сечение ") + figure(plain(v[0] * 1e6, sep), "мм²") +
               u(" (диаметр ") + millimetres(v[1], sep) + u("), а круглого обмоточного провода толще ") +
               figure(bare(kMaxRoundWireDiameter * 1e3, sep), "мм") +
               u(" нет: мотайте несколькими проводами в параллель");
    case Check::WindingLayers:
        return u("В первом слое по окружности отверстия ") + count(v[0], sep) + U' ' +
               u(pluralOf(v[0], "виток", "витка", "витков")) + u(", обмотка ляжет в ") + count(v[1], sep) + U' ' +
               u(pluralOf(v[1], "слой", "слоя", "слоёв"));
    case Check::WireLength:
        return u("Провод без выводов: длина ") + withUnit(v[0], "м", sep) + u(", сопротивление ") +
               withUnit(v[1], "Ом", sep) + u(" при ") + figure(U"20", "°C") + u(", потери в меди ") +
               equals(u("I²R")) + withUnit(v[2], "Вт", sep);
    case Check::FieldStrength:
        return u("Напряжённость поля H") + kNoBreak + u("= N·I/lₑ: ") +
               withUnit(v[0], "А/м", sep) + u(" (") + figure(plain(v[1], sep), "Э") + U")";
    case Check::SaturationCurrent:
        return sym(Q::FluxDensity) + u(" достигнет ") + figure(bare(kFerriteSaturation, sep), "Тл") +
               u(", порога насыщения ферритов, при токе ") + withUnit(v[0], "А", sep);
    }
    return {};  // not reached: every Check has its words above
}

}  // namespace

ResultNotes notesFor(Quantity result, const std::vector<Finding> &findings, char32_t sep)
{
    ResultNotes notes;
    std::u32string nonPositive;  // the inputs not above zero, named on one line
    for (const Finding &f : findings) {
        if (f.result != result)
            continue;
        if (invalidates(f.check)) {
            notes.invalid = true;
            notes.invalidating.push_back(f);
        }
        if (f.check == Check::NonPositiveInput) {
            nonPositive += (nonPositive.empty() ? U"" : U", ") + wordsOf(result, f, sep);
        } else if (isWarning(f.check)) {
            notes.warnings.push_back(u(kWarningPrefix) + wordsOf(result, f, sep));
        } else {
            notes.derived.push_back(wordsOf(result, f, sep));
        }
    }
    if (!nonPositive.empty()) {
        notes.warnings.push_back(u(kWarningPrefix) + u("не больше нуля: ") + nonPositive +
                                 u(" — такие величины физически положительны, и результат не описывает "
                                   "работающую схему"));
    }
    return notes;
}

}  // namespace voltrane::form
