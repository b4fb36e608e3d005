/*
 * Writes findings about a calculated result as Russian sentences with figures in the locale's
 * separator. Small formatters at the top choose digits, prefix and unit; wordsOf combines them
 * into one line per finding, and notesFor sorts the lines of one result into warnings and derived
 * values, noting which findings invalidate it. carriedLosses builds a one-line summary from the
 * findings on the turns. The findings carry bare numbers in SI units, shares and flags, whose
 * meaning depends on the check, so a case here and the code that fills its values must change
 * together.
 */
#include "form/resultnotes.h"

#include "calc/fieldnumber.h"
#include "calc/ringdesign.h"
#include "calc/text.h"
#include "form/mainformtable.h"
#include "form/words.h"

#include <charconv>
#include <cmath>
#include <string>

namespace voltrane::form {

namespace {

// A figure the checks computed: four significant digits.
constexpr int kFigureDigits = 4;
// A figure that goes into a material's fit or comes out of a fit or rule of
// thumb good to a few per cent (the field at the bias-aware turns, the flux
// swing, the core loss, the temperature rise): three.
constexpr int kFittedDigits = 3;
// A nominal wire diameter as the wire standard writes it: 1,40, 0,112.
constexpr int kWireDigits = 3;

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
    // Ascending by exponent, which the search below relies on: it keeps the last prefix not above
    // the value's exponent.
    struct Prefix {
        int exponent;
        const char *name;
    };
    static const Prefix kPrefixes[] = {{-12, "п"}, {-9, "н"}, {-6, "мк"}, {-3, "м"}, {0, ""},
                                       {3, "к"},   {6, "М"},  {9, "Г"},   {12, "Т"}};
    // The exponent is taken after rounding, so that 999,96 to four digits becomes «1,000 к» and
    // not a four-digit figure before the bare unit.
    const int exponent = roundedExponent(value, digits);
    // The smallest prefix is the fallback: a value below 10^-12 is still written in «п», with a
    // figure under 1. At the other end, values from 10^15 up stay in «Т» with a figure over 1000.
    const Prefix *chosen = &kPrefixes[0];
    for (const Prefix &p : kPrefixes)
        if (p.exponent <= exponent)
            chosen = &p;
    // Multiplying by a power of ten up to 10^12 is one rounding: the power is exact.
    const double scaled = chosen->exponent <= 0 ? value * std::pow(10.0, -chosen->exponent)
                                                : value / std::pow(10.0, chosen->exponent);
    return FormatSignificant(scaled, digits, sep) + kNoBreak + u(chosen->name) + u(unit);
}

// No prefix is chosen here: the caller has already scaled the value to the unit it will write, as
// mm, mm² or cm².
std::u32string plain(double value, char32_t sep, int digits = kFigureDigits)
{
    return FormatSignificant(value, digits, sep);
}

// A whole count: «34», «9».
std::u32string count(double value, char32_t sep) { return plain(value, sep, 1); }

// A threshold as the words name it: «0,3», «20», without trailing zeros.
std::u32string bare(double value, char32_t sep)
{
    // Six digits are enough for a threshold and round away the binary noise that a product such as
    // share × 100 can carry. 20 goes from «20,0000» to «20,» and then to «20».
    std::u32string text = FormatSignificant(value, 6, sep);
    // Zeros are stripped only after a separator; without this test a whole number would lose its
    // own zeros, 100000 turning into 1.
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
    // Room for the longest fixed form: the largest double has 309 digits before the point, and one
    // decimal follows it.
    char buf[400];
    const double value = fraction * 100;
    // Only the magnitude is formatted; the sign is added below, with a true minus sign. Without
    // `sign` a negative share would read as positive, so a caller whose figure can go below zero,
    // such as the E12 deviations, has to ask for it.
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 1).ptr;
    std::u32string out;
    if (sign)
        out += value < 0 ? U'−' : U'+';
    // to_chars writes a point whatever the locale, hence the exchange for the separator.
    for (const char *c = buf; c != end; ++c)
        out += *c == '.' ? sep : static_cast<char32_t>(*c);
    return figure(out, "%");
}

// A range from the literature, «0,3–0,5».
std::u32string range(double from, double to, char32_t sep) { return bare(from, sep) + U'–' + bare(to, sep); }

// A duration in ns below 1 µs, else in µs.
std::u32string duration(double seconds, char32_t sep)
{
    // Compared after rounding, so 999,96 ns is written «1,000 мкс», while 999,9 ns stays in
    // nanoseconds.
    if (roundedExponent(seconds, kFigureDigits) < -6)
        return figure(plain(seconds * 1e9, sep), "нс");
    return figure(plain(seconds * 1e6, sep), "мкс");
}

// A length of wire in millimetres, as wire is given: «1,596 мм».
std::u32string millimetres(double metres, char32_t sep) { return figure(plain(metres * 1e3, sep), "мм"); }

// A resistance in Ω from 1 Ω up, else in mΩ, four significant digits always.
std::u32string ohms(double value, char32_t sep)
{
    // Unlike withUnit, this stops at milliohms: 50 µΩ is «0,05000 мОм». The rounded exponent makes
    // 0,99996 Ω read «1,000 Ом».
    if (roundedExponent(value, kFigureDigits) >= 0)
        return figure(plain(value, sep), "Ом");
    return figure(plain(value * 1e3, sep), "мОм");
}

// The symbol, a no-break space, «= »: «B = ».
std::u32string equals(const std::u32string &symbol) { return symbol + kNoBreak + U"= "; }

// The known material a finding names, «TDK N87»; empty without one.
std::u32string materialName(const Finding &f)
{
    return f.material ? u(f.material->maker) + U' ' + u(f.material->name) : std::u32string();
}

// Turns after «при»: «9 витках», «21 витке».
std::u32string turnsAt(double turns, char32_t sep)
{
    // The prepositional case has one form for 2 to 4 and for 5 and more, so the last two words
    // agree. Other cases of the noun are spelled out where they are used.
    return count(turns, sep) + U' ' + u(pluralOf(turns, "витке", "витках", "витках"));
}

// The temperature the materials table gives a ferrite's design Bsat at.
constexpr double kHotBsatTemperature = 100;  // °C

// A ferrite's design limit after the figure and `between`: «80 % индукции
// насыщения TDK N87 при 100 °C».
std::u32string ferriteLimit(const Finding &f, double limit, char32_t sep, const char *between)
{
    // `between` joins the figure to its explanation: a dash in the warning, a comma in the derived
    // line. Without a known material the sentence just loses the name and stays grammatical.
    std::u32string text = withUnit(limit, "Тл", sep) + u(between) + figure(bare(kFerriteBsatShare * 100, sep), "%") +
                          u(" индукции насыщения");
    if (f.material)
        text += U' ' + materialName(f);
    return text + u(" при ") + figure(bare(kHotBsatTemperature, sep), "°C");
}

// H in A/m and in oersteds: «4,060 кА/м (51,08 Э)».
std::u32string fieldFigures(double perMetre, double oersted, char32_t sep, int digits = kFigureDigits)
{
    return withUnit(perMetre, "А/м", sep, digits) + u(" (") + figure(plain(oersted, sep, digits), "Э") + U")";
}

// The words of one finding, a line of the result's notes without the
// warning prefix. One switch over every Check, without a default: a check
// added without its words fails to build (-Werror=switch).
std::u32string wordsOf(Quantity result, const Finding &f, char32_t sep)
{
    using Q = Quantity;
    // The slots have no fixed meaning: the same index is a current in one check and a flag in
    // another. Read the case together with the code that makes its finding before reordering
    // either.
    const auto &v = f.values;
    // An empty string for a result without a unit, which PreciseValue tests before choosing a
    // prefix.
    const char *unit = siUnitOf(result);
    // The constant is in A/m², and 1 A/mm² is 10^6 of those.
    const std::u32string density = figure(bare(kWindingCurrentDensity / 1e6, sep), "А/мм²");
    const std::u32string maxRise = figure(bare(kMaxTemperatureRise, sep), "К");
    switch (f.check) {
    // Warnings.
    case Check::OutputNotBelowInput:
        return u("выходное напряжение не ниже входного: понижающий преобразователь не может дать на выходе "
                 "напряжение, равное входному или выше него");
    case Check::RippleRatioLow:
        // The limits are shares, so they are multiplied by 100 for the words; taking them from the
        // constants keeps the text in step with the check.
        return sym(Q::Lir) + u(" ниже ") + figure(bare(kLirMin * 100, sep), "%") +
               u(": дроссель получается большим, а отклик на скачки нагрузки медленным");
    case Check::RippleRatioHigh:
        return sym(Q::Lir) + u(" выше ") + figure(bare(kLirMax * 100, sep), "%") +
               u(": велики пиковый ток и пульсации на выходе, а при нагрузке ниже ") +
               equals(sym(Q::Lir) + u("/2 × ") + sym(Q::IoutMax)) + withUnit(v[0], "А", sep) +
               u(" ток дросселя становится прерывистым");
    // v[0] is the on time and v[1] the off time. Only the shorter is named, even if both are under
    // the limit, and a tie counts as the on time. With 80 ns on and 1,92 µs off the line speaks of
    // opening the switch for 80 ns.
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
        // v[2] is the current at which the threshold is reached. When it has no finite value the
        // clause is dropped, and the rest of the sentence stands without it.
        if (std::isfinite(v[2]))
            text += u("; ") + figure(bare(kFerriteSaturation, sep), "Тл") + u(" этот дроссель даёт уже при токе ") +
                    withUnit(v[2], "А", sep);
        return text + u("; снизить индукцию помогут меньшая ") + sym(Q::Permeability) +
               u(", кольцо большего размера или сердечник с зазором");
    }
    // v[0] is B, v[1] the limit, v[2] the current that reaches it and v[3] the turns.
    // FerriteLimitCurrent below holds the same four with B and the current exchanged, so the two
    // cases cannot share their indexes.
    case Check::FerriteSaturation:
        return u("при ") + turnsAt(v[3], sep) + U' ' + equals(u("B")) + u("μ0·μ·N·I/lₑ = ") +
               withUnit(v[0], "Тл", sep) + u(" выше ") + ferriteLimit(f, v[1], sep, " — ") +
               u(": феррит без зазора теряет проницаемость ещё до насыщения, а работающий дроссель горячий; этот "
                 "предел дроссель достигает уже при токе ") +
               withUnit(v[2], "А", sep) + u("; снизить индукцию помогут меньшая ") + sym(Q::Permeability) +
               u(", кольцо большего размера или сердечник с зазором");
    // v[0] is the share of permeability left, v[1] and v[2] the field in A/m and Oe, v[3] the
    // turns. The field gets three digits because it goes into a material's fit, and more would
    // promise accuracy the fit lacks.
    case Check::PermeabilityLost:
        return u("при токе ") + sym(Q::Current) + u(" у ") +
               (f.material ? materialName(f) : u("порошкового сердечника")) + u(" с ") + count(v[3], sep) + U' ' +
               u(pluralOf(v[3], "витком", "витками", "витками")) + u(" поле ") + equals(u("H")) +
               fieldFigures(v[1], v[2], sep, kFittedDigits) + u(" оставляет лишь ") + percent(v[0], sep) +
               u(" начальной проницаемости, меньше ") + figure(bare(kMinPermeabilityLeft * 100, sep), "%") +
               u(": дальше индуктивность круто падает с ростом тока; возьмите кольцо большего размера или "
                 "материал с меньшей ") +
               sym(Q::Permeability);
    // N goes as √(L/AL), so an AL read too high gives too few turns: 10 % too high leaves about
    // 4,7 % of them out. The button's caption comes from the main window's table, so the advice
    // follows a change of that text.
    case Check::EnvelopeOnly:
        return u("у кольца") + (f.material ? u(" (") + materialName(f) + U')' : u("")) +
               u(" нет размеров сердечника без покрытия: в каталоге лишь его габариты после покрытия, и AL, "
                 "рассчитанный по ним, на ") +
               figure(range(kEnvelopeFactorExcessMin * 100, kEnvelopeFactorExcessMax * 100, sep), "%") +
               u(" выше, чем у сердечника, — витков ") + sym(Q::Turns) +
               u(" выходит меньше нужного; уточните размеры сердечника у производителя или подберите другое "
                 "кольцо кнопкой «") +
               u(controlRow(Control::BtnPickRing).text) + u("»");
    // The inductance goes as μ(H)·N², and H itself grows with N, so it has a peak over the turns.
    // v[0] is the count at that peak, v[1] the inductance there and v[2] the one wanted, which the
    // peak does not reach.
    case Check::NoWholeTurns:
        return u("никакое целое число витков не сохраняет ") + sym(Q::WantedInductance) + u(" при токе ") +
               sym(Q::Current) + u(" на этом кольце") + (f.material ? u(" (") + materialName(f) + U')' : u("")) +
               u(": с ростом витков поле снижает проницаемость быстрее, чем растёт N², и больше всего даёт число "
                 "витков ") +
               count(v[0], sep) + u(": ") + equals(sym(Q::WantedInductance)) + withUnit(v[1], "Гн", sep) +
               u(" вместо нужной ") + withUnit(v[2], "Гн", sep) +
               u("; возьмите кольцо большего размера или материал с меньшей ") + sym(Q::Permeability);
    // v[1] is the inductance the whole count gives, v[2] the one wanted. 13 µH for a wanted 10 µH
    // is 13/10 − 1, «30,0 %». One turn more or less matters most when the turns are few, hence the
    // advice of a smaller ring or a lower permeability.
    case Check::TooManyTurns:
        return u("целое число витков, ") + count(v[0], sep) + u(", даёт ") + equals(sym(Q::WantedInductance)) +
               withUnit(v[1], "Гн", sep) + u(" — на ") + percent(v[1] / v[2] - 1, sep) + u(" больше нужной ") +
               withUnit(v[2], "Гн", sep) + u(" (допустимо до ") +
               figure(bare(kMaxWholeTurnsExcess * 100, sep), "%") +
               u("): возьмите кольцо меньшего размера или с меньшей ") + sym(Q::Permeability);
    // v[0] is the filled share of the hole, v[1] the turns that pass through it and v[2] the turns
    // needed. v[3] packs two flags: an odd value means the turns exceed even kMaxLayers, and 2 or
    // more means wires in parallel, so 3 is both.
    case Check::WindingDoesNotFit: {
        // Several wires in parallel are figured as one bare conductor: their fill is a lower bound.
        const bool pastLayers = std::fmod(v[3], 2) == 1, parallel = v[3] >= 2;
        // A fill past any double (a ring of countless turns) is not a figure to give.
        const std::u32string fill = std::isfinite(v[0])
                                        ? (parallel ? u("не менее ") : u("")) + percent(v[0], sep) + u(" площади")
                                        : u("больше площади");
        const std::u32string takes =
            parallel ? u("провода в параллель займут ") + fill + u(" отверстия, считая одну медь без изоляции")
                     : u("провод займёт ") + fill + u(" отверстия");
        // Running out of layers is the stronger reason, so it returns at once: the fill goes into
        // parentheses and the limit of hand winding is not mentioned.
        if (pastLayers)
            return u("обмотка не помещается в кольцо: столько витков не уложить и в ") + count(kMaxLayers, sep) +
                   U' ' + u(pluralOf(kMaxLayers, "слой", "слоя", "слоёв")) + u(" (") + takes + U')';
        std::u32string text = u("обмотка не помещается в кольцо: ") + takes +
                              u(", а при ручной намотке редко удаётся больше ") +
                              figure(bare(kMaxWindingFill * 100, sep), "%");
        // Added only when the hole admits fewer turns than needed; otherwise the fill alone is the
        // reason. With 12 passing of 20 the text says only 12 fit, and below 1 that not even a
        // single one goes through.
        if (v[1] < v[2])
            text += v[1] < 1 ? (parallel ? u("; медь такого сечения не проходит в отверстие")
                                         : u("; провод не проходит в отверстие"))
                             : u("; в отверстие проходит лишь ") + count(v[1], sep) + U' ' +
                                   u(pluralOf(v[1], "виток", "витка", "витков")) +
                                   u(parallel ? " такого сечения" : " этого провода");
        return text;
    }
    case Check::TooHot: {
        // Here the flag for a missing core loss is v[1], while in TemperatureRise it is v[3].
        // Either flag makes the computed rise a lower bound, so «не менее» appears when at least
        // one is set, and `why` lists those that are.
        const bool noCoreLoss = v[1] == 1, parallel = v[2] == 1;
        std::u32string why;  // what makes ΔT a lower bound
        if (noCoreLoss)
            why = u("без потерь в сердечнике");
        if (parallel)
            why += (why.empty() ? u("") : u("; ")) + u("провода в параллель посчитаны одним проводником без изоляции");
        return u("перегрев ") + (why.empty() ? u("") : u("не менее ")) + equals(u("ΔT")) +
               figure(plain(v[0], sep, kFittedDigits), "К") + (why.empty() ? u("") : u(" (") + why + U')') +
               u(" выше ") + maxRise +
               u(": дроссель в неподвижном воздухе нагреется слишком сильно; помогут кольцо большего размера, ") +
               u(parallel ? "больше проводов в параллель" : "провод толще") + u(" или обдув");
    }
    case Check::NonPositiveInput:
        // The inputs not above zero are named together, on one line (notesFor).
        return sym(f.input);
    // Derived values.
    case Check::PreciseValue:
        // A dimensionless result is written plainly, since a prefix without a unit after it would
        // mean nothing.
        return u("Точнее: ") + (*unit ? withUnit(v[0], unit, sep) : plain(v[0], sep));
    // The inductor current swings by half the ripple on each side of the load current, so it
    // touches zero at that half: a ripple of 3 A gives 1,5 A.
    case Check::DiscontinuousLoad:
        return u("Ток дросселя прерывистый при нагрузке ниже ") + equals(sym(Q::Iripple) + u("/2")) +
               withUnit(v[0], "А", sep);
    // A triangular ripple adds its square over 12 to the square of the direct current. For 10 A
    // with 3 A of ripple this is √(100 + 0,75), «10,04 А».
    case Check::InductorRmsCurrent:
        return u("Действующий ток дросселя ") +
               equals(u("√(") + sym(Q::IoutMax) + u("² + ") + sym(Q::Iripple) + u("²/12)")) +
               withUnit(v[0], "А", sep) + u(": по нему выбирают провод, а на насыщение сердечник проверяют по ") +
               sym(Q::Ipeak);
    case Check::SwitchingTimes:
        return u("Длительность открытого состояния ключа ") + duration(v[0], sep) + u(", закрытого ") +
               duration(v[1], sep);
    // √(D(1 − D)) is largest at D = 0,5, and D rises as the input voltage falls. At 10 A and D =
    // 0,275 the current is 4,465 A and can still climb to 5 A, which is the first wording. With D
    // at 0,5 or more at the highest input it can only fall from there, which is the second.
    case Check::InputCapacitorRms: {
        std::u32string text = u("Действующий ток входного конденсатора ") +
                              equals(sym(Q::IoutMax) + u("·√(") + sym(Q::DutyCycle) + u("(1 − ") +
                                     sym(Q::DutyCycle) + u("))")) +
                              withUnit(v[0], "А", sep) + u(" при ") + sym(Q::VinMax) +
                              u(", наибольшем входном напряжении; ");
        if (v[2] == 1)
            return text + u("при снижении входного напряжения он растёт к ") + equals(sym(Q::IoutMax) + u("/2")) +
                   withUnit(v[1], "А", sep) + u(" (при ") + equals(sym(Q::DutyCycle)) +
                   bare(kWorstInputCapacitorDuty, sep) + U')';
        return text + u("это наибольший его ток при любом входном напряжении до ") + sym(Q::VinMax);
    }
    case Check::StandardValue: {
        // v[0] and v[1] are the neighbours below and above the computed v[2]; they are equal when
        // the value is itself in the series. For 4,5 µH they are 3,9 and 4,7, shown with «−13,3 %»
        // and «+4,4 %». Two digits suffice, as E12 values have no more.
        if (v[0] == v[1])
            return u("Номинал ряда E12: ") + withUnit(v[0], unit, sep, 2);
        // The neighbour that keeps the design: the higher L keeps the ripple
        // current within LIR, the higher C the output ripple within ΔV.
        const std::u32string keeps = result == Q::Inductance ? u("; пульсации тока в пределах ") + sym(Q::Lir) +
                                                                   u(" сохранит больший")
                                     : result == Q::Capacitance ? u("; пульсации в пределах ") + sym(Q::Ripple) +
                                                                      u(" сохранит больший")
                                                                : u("");
        return u("Ряд E12: ") + withUnit(v[0], unit, sep, 2) + u(" (") + percent(v[0] / v[2] - 1, sep, true) +
               u(") или ") + withUnit(v[1], unit, sep, 2) + u(" (") + percent(v[1] / v[2] - 1, sep, true) + U')' +
               keeps;
    }
    // v[0] is the ESR whose own ripple uses up the whole allowance. Nothing would be left for the
    // capacitance, which is why the advice is an ESR much smaller than this and not just below it.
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
    // v[0] is the turns, v[1] the share of permeability left, v[2] the inductance at the current
    // and v[3] without it. Both inductances are given because a meter without bias shows the
    // larger.
    case Check::BiasedTurns:
        return u("С учётом подмагничивания") + (f.material ? u(" (") + materialName(f) + U')' : u("")) + u(": ") +
               count(v[0], sep) + U' ' + u(pluralOf(v[0], "виток", "витка", "витков")) + u(", при токе ") +
               sym(Q::Current) + u(" остаётся ") + percent(v[1], sep) + u(" проницаемости, ") +
               equals(sym(Q::WantedInductance)) + withUnit(v[2], "Гн", sep) + u(" (без тока ") +
               withUnit(v[3], "Гн", sep) + U')';
    // v[0] is in henries per turn squared, so 1e9 brings it to nH; v[1] is the permeability that
    // decides whether the powder tolerance is listed. Both branches close the parenthesis opened
    // before them.
    case Check::InductanceFactor:
        return u("AL идеального кольца: ") + figure(plain(v[0] * 1e9, sep), "нГн/виток²") +
               u("; сравните с каталожным AL сердечника (допуск ") +
               (inPowderRange(v[1]) ? figure(U"±8", "%") + u(" у порошковых, ") + figure(U"±20–30", "%") +
                                          u(" у ферритовых)")
                                    : figure(U"±20–30", "%") + u(" у ферритовых)"));
    case Check::WireCurrent:
        if (v[1] == 1)
            return u("Провод — на действующий ток дросселя ") + equals(u("IL,rms")) + withUnit(v[0], "А", sep) +
                   u(" из расчёта преобразователя");
        return u("Провод — на постоянный ток ") + equals(sym(Q::Current)) + withUnit(v[0], "А", sep) +
               u(" (провод дросселя преобразователя выбирают по действующему току: перенесите расчёт кнопкой «") +
               u(controlRow(Control::BtnCarryOver).text) + u("»)");
    // v[0] is the section in m², v[1] the computed diameter, v[2] the nominal one and v[3] that
    // with insulation, all in metres. A section of 2 mm² arrives as 2e-6, and its diameter is
    // √(4·2/π) = 1,596 mm.
    case Check::WireDiameter:
        return u("Медный провод на ") + density + u(": номинал Ø") + kNoBreak +
               figure(plain(v[2] * 1e3, sep, kWireDigits), "мм") +
               u(", с изоляцией ") + millimetres(v[3], sep) + u(" (расчётный диаметр ") + millimetres(v[1], sep) +
               u(", сечение ") + figure(plain(v[0] * 1e6, sep), "мм²") + U")";
    // Here only the section and the computed diameter are used: past the thickest round wire there
    // is no nominal size to name.
    case Check::ParallelWires:
        return u("Медный провод на ") + density + u(": сечение ") + figure(plain(v[0] * 1e6, sep), "мм²") +
               u(" (диаметр ") + millimetres(v[1], sep) + u("), а круглого обмоточного провода толще ") +
               figure(bare(kMaxRoundWireDiameter * 1e3, sep), "мм") +
               u(" нет: мотайте несколькими проводами в параллель");
    case Check::WindingLayers: {
        std::u32string text = u("В первом слое по окружности отверстия ") + count(v[0], sep) + U' ' +
                              u(pluralOf(v[0], "виток", "витка", "витков")) + u(", обмотка ляжет в ") +
                              count(v[1], sep) + U' ' + u(pluralOf(v[1], "слой", "слоя", "слоёв"));
        // v[0] is the first layer's turns, v[1] the number of layers and v[2] the last layer's
        // turns. Two layers read as a sum, «30 + 12 витков», with the noun agreeing with the last
        // number; from three up only the last layer is told. A single layer needs no split.
        if (v[1] == 2)
            text += u(": ") + count(v[0], sep) + u(" + ") + count(v[2], sep) + U' ' +
                    u(pluralOf(v[2], "виток", "витка", "витков"));
        else if (v[1] > 2)
            text += u(", в последнем ") + count(v[2], sep) + U' ' + u(pluralOf(v[2], "виток", "витка", "витков"));
        return text + u("; провод займёт ") + percent(v[3], sep) + u(" площади отверстия");
    }
    // v[1] is the resistance at the reference temperature, v[2] the hot one, and v[3] the loss at
    // the hot one, since a working choke is warm. carriedLosses repeats v[3].
    case Check::WireLength:
        return u("Провод без выводов: длина ") + withUnit(v[0], "м", sep) + u(", сопротивление ") +
               withUnit(v[1], "Ом", sep) + u(" при ") + figure(bare(kCopperReferenceTemperature, sep), "°C") +
               u(" и ") + withUnit(v[2], "Ом", sep) + u(" при ") + figure(bare(kHotCopperTemperature, sep), "°C") +
               u(", потери в меди при ") + figure(bare(kHotCopperTemperature, sep), "°C") + U' ' + equals(u("I²R")) +
               withUnit(v[3], "Вт", sep);
    // v[0] is the full swing, v[1] the amplitude, half of it, v[2] the loss and v[3] the
    // frequency. With 47 µH, 3 A of ripple, 20 turns and 100 mm² the swing is 141e-6/2e-3, or 70,5
    // mT.
    case Check::CoreLoss:
        return u("Потери в сердечнике при ") + withUnit(v[3], "Гц", sep) + u(": размах индукции ") +
               equals(u("ΔB")) + u("L·") + sym(Q::Iripple) + u("/(N·Ae) = ") +
               withUnit(v[0], "Тл", sep, kFittedDigits) + u(", амплитуда ") + withUnit(v[1], "Тл", sep, kFittedDigits) + u(", ") + equals(u("P")) +
               withUnit(v[2], "Вт", sep, kFittedDigits) +
               u("; формула материала — для синусоидального потока, для треугольных пульсаций это оценка");
    // The formula quoted wants mW and cm², while the values arrive in watts and square metres, so
    // only the area is converted: 0,0025 m² is 25 cm². v[3] set to 1 means that copper alone was
    // counted, which makes the rise a lower bound and changes three places of the sentence.
    case Check::TemperatureRise:
        return u("Перегрев в неподвижном воздухе ") + (v[3] == 1 ? u("не менее ") : u("")) +
               equals(u("ΔT")) + u("(P[мВт]/A[см²])^") + bare(kTemperatureRiseExponent, sep) + u(" = ") +
               figure(plain(v[0], sep, kFittedDigits), "К") + u(": ") +
               (v[3] == 1 ? u("потери в меди ") : u("потери ")) + equals(u("P")) + withUnit(v[1], "Вт", sep) + u(" с поверхности ") + equals(u("A")) +
               figure(plain(v[2] * 1e4, sep), "см²") + (v[3] == 1 ? u(", без потерь в сердечнике") : u(""));
    case Check::FieldStrength:
        // On the mean path, as the window's B: lₑ is the effective path of the material's lines.
        return u("Напряжённость поля на средней линии H") + kNoBreak + u("= N·I/lср, lср") + kNoBreak +
               u("= π(D1 + D2)/2: ") + fieldFigures(v[0], v[1], sep);
    // The effective path is shorter than the mean one, so this field is not that of FieldStrength.
    // For D1 = 40 and D2 = 24 mm they are about 98,4 and 100,5 mm, which makes H some 2 % higher
    // here. Naming the formula in both lines explains the difference to the reader.
    case Check::BiasedField:
        return u("При ") + turnsAt(v[3], sep) + u(" на эффективной длине lₑ") + kNoBreak +
               u("= π(D1 − D2)/ln(D1/D2): ") + equals(u("H")) + fieldFigures(v[0], v[1], sep, kFittedDigits) +
               u(", ") + equals(u("B")) + u("μ0·μ(H)·N·I/lₑ = ") + withUnit(v[2], "Тл", sep);
    case Check::SaturationCurrent:
        return sym(Q::FluxDensity) + u(" достигнет ") + figure(bare(kFerriteSaturation, sep), "Тл") +
               u(", порога насыщения ферритов, при токе ") + withUnit(v[0], "А", sep);
    // v[0] is the current that reaches the limit, v[1] the limit, v[2] the present B and v[3] the
    // turns.
    case Check::FerriteLimitCurrent:
        return u("При ") + turnsAt(v[3], sep) + U' ' + equals(u("B")) + u("μ0·μ·N·I/lₑ = ") +
               withUnit(v[2], "Тл", sep) + u(" и достигнет ") +
               ferriteLimit(f, v[1], sep, ", ") + u(", при токе ") + withUnit(v[0], "А", sep);
    case Check::PowderPermeability:
        return u("У порошкового сердечника проницаемость падает с ростом поля, и витков нужно больше: проверьте "
                 "её по кривой материала при ") +
               equals(u("H")) + fieldFigures(v[0], v[1], sep) + u(" или подберите кольцо кнопкой «") +
               u(controlRow(Control::BtnPickRing).text) + u("»");
    }
    return {};  // not reached: every Check has its words above
}

}  // namespace

// Takes the findings of every result and keeps those of `result`, in their given order within each
// list. No finding for it gives empty notes that are not invalid.
ResultNotes notesFor(Quantity result, const std::vector<Finding> &findings, char32_t sep)
{
    ResultNotes notes;
    std::u32string nonPositive;  // the inputs not above zero, named on one line
    for (const Finding &f : findings) {
        if (f.result != result)
            continue;
        // Separate from the sorting below: an invalidating finding is also worded as a warning or
        // a derived line, and it is kept whole so that the caller can see which check it was.
        if (invalidates(f.check)) {
            notes.invalid = true;
            notes.invalidating.push_back(f);
        }
        // Tested before isWarning, because wordsOf returns only a symbol for this check and that
        // would make no sentence as a line of its own.
        if (f.check == Check::NonPositiveInput) {
            nonPositive += (nonPositive.empty() ? U"" : U", ") + wordsOf(result, f, sep);
        } else if (isWarning(f.check)) {
            notes.warnings.push_back(u(kWarningPrefix) + wordsOf(result, f, sep));
        } else {
            notes.derived.push_back(wordsOf(result, f, sep));
        }
    }
    // Added after the loop, so this line stands last among the warnings wherever its findings
    // were. Two inputs at zero give one line naming both, separated by a comma.
    if (!nonPositive.empty()) {
        notes.warnings.push_back(u(kWarningPrefix) + u("не больше нуля: ") + nonPositive +
                                 u(" — такие величины физически положительны, и результат не описывает "
                                   "работающую схему"));
    }
    return notes;
}

}  // namespace voltrane::form

namespace voltrane::form {

// Sums up the ring's losses when the wire was chosen for the converter's current. Gives an empty
// string unless that flag is set and both the copper loss and the temperature rise are there; the
// core loss is optional.
std::u32string carriedLosses(const std::vector<Finding> &findings, char32_t sep)
{
    // The first finding of that check on the turns, or null; the same check on another result is
    // passed over.
    const auto on = [&](Check check) -> const Finding * {
        for (const Finding &f : findings)
            if (f.result == Quantity::Turns && f.check == check)
                return &f;
        return nullptr;
    };
    const Finding *current = on(Check::WireCurrent), *copper = on(Check::WireLength),
                  *core = on(Check::CoreLoss), *rise = on(Check::TemperatureRise);
    // The null test comes first, as values[1] is read through the same pointer.
    if (!current || current->values[1] != 1 || !copper || !rise)
        return {};
    std::u32string text = u("Потери с током преобразователя: в меди ") + withUnit(copper->values[3], "Вт", sep);
    if (core)
        text += u(", в сердечнике ") + withUnit(core->values[2], "Вт", sep, kFittedDigits);
    // values[3] is the rise's own flag for a missing core loss, so the bound is worded as in the
    // note on TemperatureRise, whether or not a core figure was written above.
    return text + u("; перегрев ") + (rise->values[3] == 1 ? u("не менее ") : u("")) +
           figure(plain(rise->values[0], sep, kFittedDigits), "К");
}

}  // namespace voltrane::form
