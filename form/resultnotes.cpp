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

// The decimal exponent of a value rounded to `digits` significant digits:
// 999,96 to four digits is 1,000 × 10^3, exponent 3.
int roundedExponent(double value, int digits)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   digits - 1).ptr;
    const std::string sci(buf, end);
    return std::stoi(sci.substr(sci.find('e') + 1));
}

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
    return FormatSignificant(scaled, digits, sep) + U' ' + u(chosen->name) + u(unit);
}

std::u32string plain(double value, char32_t sep, int digits = kFigureDigits)
{
    return FormatSignificant(value, digits, sep);
}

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

// A duration in ns below 1 µs, else in µs.
std::u32string duration(double seconds, char32_t sep)
{
    if (roundedExponent(seconds, kFigureDigits) < -6)
        return plain(seconds * 1e9, sep) + u(" нс");
    return plain(seconds * 1e6, sep) + u(" мкс");
}

// The unit of a result's value in SI (empty for D and N).
const char *unitOf(Quantity result)
{
    switch (result) {
    case Quantity::Iripple:
    case Quantity::Ipeak:
        return "А";
    case Quantity::Inductance:
        return "Гн";
    case Quantity::Capacitance:
        return "Ф";
    case Quantity::FluxDensity:
        return "Тл";
    default:
        return "";
    }
}

// An input as the words name it.
const char *nameOf(Quantity input)
{
    switch (input) {
    case Quantity::VinMax: return "Vin";
    case Quantity::Vout: return "Vout";
    case Quantity::IoutMax: return "Iout";
    case Quantity::Lir: return "LIR";
    case Quantity::Frequency: return "f";
    case Quantity::Ripple: return "ΔV";
    case Quantity::OuterDiameter: return "D1";
    case Quantity::InnerDiameter: return "D2";
    case Quantity::CoreHeight: return "h";
    case Quantity::Permeability: return "μ";
    case Quantity::WantedInductance: return "L";
    case Quantity::Current: return "I";
    default: return "?";
    }
}

bool finite(double value) { return std::isfinite(value); }

std::u32string warningText(const Finding &f, char32_t sep)
{
    const auto &v = f.values;
    switch (f.check) {
    case Check::OutputNotBelowInput:
        return u("выходное напряжение не ниже входного: понижающий преобразователь не может дать на выходе "
                 "напряжение, равное входному или выше него");
    case Check::RippleRatioLow:
        return u("LIR ниже ") + bare(kLirMin * 100, sep) +
               u(" %: дроссель получается большим, а отклик на скачки нагрузки медленным");
    case Check::RippleRatioHigh:
        return u("LIR выше ") + bare(kLirMax * 100, sep) +
               u(" %: велики пиковый ток и пульсации на выходе, а при нагрузке ниже LIR/2 × Iout = ") +
               withUnit(v[0], "А", sep) + u(" ток дросселя становится прерывистым");
    case Check::ShortSwitchingTime: {
        const bool on = v[0] <= v[1];
        return u(on ? "время включения " : "время выключения ") + duration(on ? v[0] : v[1], sep) +
               u(" короче ") + bare(kMinSwitchingTime * 1e9, sep) +
               u(on ? " нс: многие контроллеры не могут открывать ключ так коротко"
                    : " нс: многие контроллеры не могут закрывать ключ так коротко") +
               u(" (их минимальные времена включения и выключения обычно 50–200 нс)");
    }
    case Check::CoreSaturation: {
        std::u32string field;
        if (finite(v[0]) && finite(v[1]))
            field = u(" при H = ") + withUnit(v[0], "А/м", sep) + u(" (") + plain(v[1], sep) + u(" Э)");
        return u("B выше ") + bare(kFerriteSaturation, sep) +
               u(" Тл: ферритовый сердечник насыщается (силовые ферриты: 0,3–0,5 Тл), и индуктивность при этом "
                 "токе падает; порошковый (0,75–1,5 Тл) сохраняет лишь ту проницаемость, что даёт кривая "
                 "материала") +
               field + u(", — проверьте по ней");
    }
    default:
        return {};
    }
}

std::u32string derivedText(Quantity result, const Finding &f, char32_t sep)
{
    const auto &v = f.values;
    switch (f.check) {
    case Check::PreciseValue:
        return u("Точнее: ") + (*unitOf(result) ? withUnit(v[0], unitOf(result), sep) : plain(v[0], sep));
    case Check::DiscontinuousLoad:
        return u("Ток дросселя прерывистый при нагрузке ниже Iripple/2 = ") + withUnit(v[0], "А", sep);
    case Check::SwitchingTimes:
        return u("Время включения ") + duration(v[0], sep) + u(", выключения ") + duration(v[1], sep);
    case Check::StandardValue:
        return u("Ближайшее не меньшее значение из ряда E12: ") + withUnit(v[0], unitOf(result), sep, 2);
    case Check::EsrLimit:
        // In milliohms always, as capacitors' ESR is given in their data.
        return u("ESR, при котором пульсации ΔV даёт одно ESR: ") + plain(v[0] * 1e3, sep) + u(" мОм") +
               u(" (ёмкость рассчитана без ESR: выбирайте ESR намного ниже или ёмкость больше)");
    case Check::RmsRippleCurrent:
        return u("Действующий ток пульсаций через конденсатор: ") + withUnit(v[0], "А", sep);
    case Check::AudibleFrequency:
        return u("Частота ниже ") + bare(kAudibleLimit / 1000, sep) +
               u(" кГц, в слышимом диапазоне: дроссель и конденсаторы могут свистеть");
    case Check::WholeTurns:
        return u("Целое число витков: ") + plain(v[0], sep, 1) + u(", с ним L = ") + withUnit(v[1], "Гн", sep) +
               u(", B = ") + withUnit(v[2], "Тл", sep);
    case Check::InductanceFactor:
        return u("AL идеального кольца: ") + plain(v[0] * 1e9, sep) +
               u(" нГн/виток²; сравните с каталожным AL сердечника (допуск ±8 % у порошковых, ±20–30 % у "
                 "ферритовых)");
    case Check::FieldStrength:
        return u("Напряжённость поля H = N·I/lₑ: ") + withUnit(v[0], "А/м", sep) + u(" (") + plain(v[1], sep) +
               u(" Э)");
    default:
        return {};
    }
}

}  // namespace

ResultNotes notesFor(Quantity result, const std::vector<Finding> &findings, char32_t sep)
{
    ResultNotes notes;
    std::u32string nonPositive;  // the inputs not above zero, named on one line
    for (const Finding &f : findings) {
        if (f.result != result)
            continue;
        if (f.check == Check::NonPositiveInput) {
            nonPositive += (nonPositive.empty() ? U"" : U", ") + u(nameOf(f.input));
        } else if (isWarning(f.check)) {
            notes.warnings.push_back(u(kWarningPrefix) + warningText(f, sep));
        } else {
            notes.derived.push_back(derivedText(result, f, sep));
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
