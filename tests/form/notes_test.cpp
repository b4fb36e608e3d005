// The design checks' words for the winding, the converter's currents, the
// standard values and which results a warning makes invalid.
#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/catalogue.h"
#include "calc/checks.h"
#include "calc/text.h"
#include "form/resultnotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;

namespace {

// A line as the tests write it: «~» stands for the no-break space.
std::string nb(std::string text)
{
    // The search starts from the beginning each time and ends because the inserted character holds
    // no tilde. U+00A0 takes two bytes in UTF-8, so «40~%» goes from 4 bytes to 5. A real tilde
    // cannot be expected in a line written this way.
    for (std::size_t at; (at = text.find('~')) != std::string::npos;)
        text.replace(at, 1, "\u00A0");
    return text;
}

// Warnings come before the derived lines, and the border between them is lost; a test that needs
// it reads the ResultNotes itself.
std::vector<std::string> lines(const ResultNotes &notes)
{
    std::vector<std::string> out;
    for (const auto &line : notes.warnings)
        out.push_back(toUtf8(line));
    for (const auto &line : notes.derived)
        out.push_back(toUtf8(line));
    return out;
}

// One finding's line, with the separator given.
std::string lineOf(const Finding &finding, char32_t sep = U',')
{
    const std::vector<std::string> all = lines(notesFor(finding.result, {finding}, sep));
    // With no line or several, the count is returned as a text that equals no expected line, so
    // the case fails with the number in its message and all[0] is not read from an empty vector.
    return all.size() == 1 ? all[0] : "(" + std::to_string(all.size()) + " lines)";
}

// Findings are built by hand, so this tests the wording alone and not when a check raises a
// finding. The figures are a positional list whose meaning depends on the Check; the expected
// words show which position is which, and a change of their order in the checks has to be made
// here too.
TEST(WindingNotes, EachFigureInWords)
{
    using Q = Quantity;
    // Figures are in SI units, and the words pick a display unit by size: a length of 0.40272
    // becomes 402,7 мм while 1.057 stays 1,057 м, and a resistance of 3.4534e-3 becomes 3,453 мОм
    // while 1.5 stays 1,500 Ом. Fills are fractions of 1, so 0.4008 is written as 40,1 %.
    struct Case {
        const char *name;
        // For WindingDoesNotFit the figures are the fill, the turns that pass and the turns
        // needed. The hole's limit is added when the second is below the third: {1.422, 2, 5} adds
        // 2 витка, {0.4008, 10, 10} adds nothing, and 0 says that the wire does not pass. The
        // fourth is a sum of flags: 1 for past 1000 layers, 2 for wires in parallel, 3 for both.
        // In TooHot the second figure marks a missing core loss and the third marks wires in
        // parallel.
        Finding finding;
        char32_t sep;
        // The noun follows the count by the Russian rules: 1 and 21 take виток, 2, 22 and 34 take
        // витка, 7, 11, 46 and 112 take витков. Counts such as 11, 12 and 112 fail if the last
        // digit alone decides.
        const char *line;  // «~»: a no-break space
    };
    // TooManyTurns compares 2.2743 / 0.22 ≈ 10,338, which is 933,8 % above the wanted L.
    // WindingLayers {46, 2, 12, 0.22998} means 46 turns on the first layer, 2 layers and 12 turns
    // on the last, which two layers write as «46 + 12»; with 5 or 14 layers the last one alone is
    // named, and with 1 layer no split is given. HUGE_VAL has no percentage to print, so that fill
    // is put in words.
    const Case cases[] = {
        {"the fill alone", {Q::Turns, Check::WindingDoesNotFit, {0.4008, 10, 10}}, U',',
         "Внимание: обмотка не помещается в кольцо: провод займёт 40,1~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%"},
        {"a layer short: the turns the hole holds", {Q::Turns, Check::WindingDoesNotFit, {1.422, 2, 5}}, U',',
         "Внимание: обмотка не помещается в кольцо: провод займёт 142,2~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; в отверстие проходит лишь 2 витка этого провода"},
        {"one turn", {Q::Turns, Check::WindingDoesNotFit, {0.53, 1, 2}}, U'.',
         "Внимание: обмотка не помещается в кольцо: провод займёт 53.0~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; в отверстие проходит лишь 1 виток этого провода"},
        {"the wire does not pass the hole", {Q::Turns, Check::WindingDoesNotFit, {5.76, 0, 10}}, U',',
         "Внимание: обмотка не помещается в кольцо: провод займёт 576,0~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; провод не проходит в отверстие"},
        {"a fill past any double", {Q::Turns, Check::WindingDoesNotFit, {HUGE_VAL, 1e300, 1e300}}, U',',
         "Внимание: обмотка не помещается в кольцо: провод займёт больше площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%"},
        {"past 1000 layers", {Q::Turns, Check::WindingDoesNotFit, {0.05, 1e6, 1e6, 1}}, U',',
         "Внимание: обмотка не помещается в кольцо: столько витков не уложить и в 1000 слоёв (провод займёт "
         "5,0~% площади отверстия)"},
        {"wires in parallel: the bare copper's fill", {Q::Turns, Check::WindingDoesNotFit, {0.484, 10, 10, 2}},
         U',',
         "Внимание: обмотка не помещается в кольцо: провода в параллель займут не менее 48,4~% площади отверстия, "
         "считая одну медь без изоляции, а при ручной намотке редко удаётся больше 40~%"},
        {"wires in parallel, a layer short", {Q::Turns, Check::WindingDoesNotFit, {0.9, 7, 12, 2}}, U',',
         "Внимание: обмотка не помещается в кольцо: провода в параллель займут не менее 90,0~% площади отверстия, "
         "считая одну медь без изоляции, а при ручной намотке редко удаётся больше 40~%; в отверстие проходит лишь 7 "
         "витков такого сечения"},
        {"wires in parallel that do not pass", {Q::Turns, Check::WindingDoesNotFit, {12.5, 0, 10, 2}}, U',',
         "Внимание: обмотка не помещается в кольцо: провода в параллель займут не менее 1250,0~% площади "
         "отверстия, считая одну медь без изоляции, а при ручной намотке редко удаётся больше 40~%; медь такого сечения "
         "не проходит в отверстие"},
        {"wires in parallel past 1000 layers", {Q::Turns, Check::WindingDoesNotFit, {0.05, 1e6, 1e6, 3}}, U',',
         "Внимание: обмотка не помещается в кольцо: столько витков не уложить и в 1000 слоёв (провода в "
         "параллель займут не менее 5,0~% площади отверстия, считая одну медь без изоляции)"},
        {"the nominal wire", {Q::Turns, Check::WireDiameter, {2e-6, 1.5957691216057308e-3, 1.6e-3, 1.67e-3}}, U',',
         "Медный провод на 4~А/мм²: номинал Ø~1,60~мм, с изоляцией 1,670~мм (расчётный диаметр 1,596~мм, сечение "
         "2,000~мм²)"},
        {"a thin wire, the point", {Q::Turns, Check::WireDiameter, {0.0098e-6, 0.1117e-3, 0.112e-3, 0.13e-3}}, U'.',
         "Медный провод на 4~А/мм²: номинал Ø~0.112~мм, с изоляцией 0.1300~мм (расчётный диаметр 0.1117~мм, "
         "сечение 0.009800~мм²)"},
        {"past 5 mm", {Q::Turns, Check::ParallelWires, {30e-6, 6.180e-3}}, U',',
         "Медный провод на 4~А/мм²: сечение 30,00~мм² (диаметр 6,180~мм), а круглого обмоточного провода толще "
         "5~мм нет: мотайте несколькими проводами в параллель"},
        {"the carried IL,rms", {Q::Turns, Check::WireCurrent, {6.0224580, 1}}, U',',
         "Провод — на действующий ток дросселя IL,rms~= 6,022~А из расчёта преобразователя"},
        {"I as typed, a DC current", {Q::Turns, Check::WireCurrent, {8, 0}}, U',',
         "Провод — на постоянный ток I~= 8,000~А (провод дросселя преобразователя выбирают по действующему току: "
         "перенесите расчёт кнопкой «В расчет кольца»)"},
        {"34 turns, 1 layer", {Q::Turns, Check::WindingLayers, {34, 1, 9, 0.0694}}, U',',
         "В первом слое по окружности отверстия 34 витка, обмотка ляжет в 1 слой; провод займёт 6,9~% площади "
         "отверстия"},
        {"46 + 12 turns, 2 layers", {Q::Turns, Check::WindingLayers, {46, 2, 12, 0.22998}}, U',',
         "В первом слое по окружности отверстия 46 витков, обмотка ляжет в 2 слоя: 46 + 12 витков; провод займёт "
         "23,0~% площади отверстия"},
        {"21 turns, 2 layers, one on the second", {Q::Turns, Check::WindingLayers, {21, 2, 1, 0.3}}, U',',
         "В первом слое по окружности отверстия 21 виток, обмотка ляжет в 2 слоя: 21 + 1 виток; провод займёт "
         "30,0~% площади отверстия"},
        {"11 turns, 5 layers", {Q::Turns, Check::WindingLayers, {11, 5, 3, 0.39}}, U',',
         "В первом слое по окружности отверстия 11 витков, обмотка ляжет в 5 слоёв, в последнем 3 витка; провод "
         "займёт 39,0~% площади отверстия"},
        {"112 turns, 14 layers", {Q::Turns, Check::WindingLayers, {112, 14, 22, 0.25}}, U',',
         "В первом слое по окружности отверстия 112 витков, обмотка ляжет в 14 слоёв, в последнем 22 витка; "
         "провод займёт 25,0~% площади отверстия"},
        {"the default wire's length", {Q::Turns, Check::WireLength, {0.40272, 3.4534e-3, 4.5391e-3, 0.29050}}, U',',
         "Провод без выводов: длина 402,7~мм, сопротивление 3,453~мОм при 20~°C и 4,539~мОм при 100~°C, потери в "
         "меди при 100~°C I²R~= 290,5~мВт"},
        {"a metre, ohms, watts", {Q::Turns, Check::WireLength, {1.057, 1.5, 1.9716, 2}}, U',',
         "Провод без выводов: длина 1,057~м, сопротивление 1,500~Ом при 20~°C и 1,972~Ом при 100~°C, потери в меди "
         "при 100~°C I²R~= 2,000~Вт"},
        {"the core loss", {Q::Turns, Check::CoreLoss, {60.48e-3, 30.24e-3, 30.80e-3, 15e3}}, U',',
         "Потери в сердечнике при 15,00~кГц: размах индукции ΔB~= L·Iripple/(N·Ae) = 60,5~мТл, амплитуда "
         "30,2~мТл, P~= 30,8~мВт; формула материала — для синусоидального потока, для треугольных пульсаций это "
         "оценка"},
        {"ΔT with the core loss", {Q::Turns, Check::TemperatureRise, {19.59, 1.728, 48.58e-4, 0}}, U',',
         "Перегрев в неподвижном воздухе ΔT~= (P[мВт]/A[см²])^0,833 = 19,6~К: потери P~= 1,728~Вт с поверхности "
         "A~= 48,58~см²"},
        {"ΔT of the copper alone, a lower bound", {Q::Turns, Check::TemperatureRise, {6.611, 0.2905, 30.09e-4, 1}},
         U'.',
         "Перегрев в неподвижном воздухе не менее ΔT~= (P[мВт]/A[см²])^0.833 = 6.61~К: потери в меди P~= "
         "290.5~мВт с поверхности A~= 30.09~см², без потерь в сердечнике"},
        {"too hot", {Q::Turns, Check::TooHot, {45.67, 0}}, U',',
         "Внимание: перегрев ΔT~= 45,7~К выше 40~К: дроссель в неподвижном воздухе нагреется слишком сильно; "
         "помогут кольцо большего размера, провод толще или обдув"},
        {"too hot without the core loss", {Q::Turns, Check::TooHot, {45.67, 1}}, U',',
         "Внимание: перегрев не менее ΔT~= 45,7~К (без потерь в сердечнике) выше 40~К: дроссель в неподвижном "
         "воздухе нагреется слишком сильно; помогут кольцо большего размера, провод толще или обдув"},
        {"too hot on wires in parallel", {Q::Turns, Check::TooHot, {64.2, 0, 1}}, U',',
         "Внимание: перегрев не менее ΔT~= 64,2~К (провода в параллель посчитаны одним проводником без изоляции) "
         "выше 40~К: дроссель в неподвижном воздухе нагреется слишком сильно; помогут кольцо большего размера, "
         "больше проводов в параллель или обдув"},
        {"too hot on wires in parallel without the core loss", {Q::Turns, Check::TooHot, {64.2, 1, 1}}, U',',
         "Внимание: перегрев не менее ΔT~= 64,2~К (без потерь в сердечнике; провода в параллель посчитаны одним "
         "проводником без изоляции) выше 40~К: дроссель в неподвижном воздухе нагреется слишком сильно; помогут "
         "кольцо большего размера, больше проводов в параллель или обдув"},
        {"one turn, ten times the L", {Q::Turns, Check::TooManyTurns, {1, 2.2743e-6, 0.22e-6}}, U',',
         "Внимание: целое число витков, 1, даёт L~= 2,274~мкГн — на 933,8~% больше нужной 220,0~нГн (допустимо "
         "до 20~%): возьмите кольцо меньшего размера или с меньшей μ"},
        {"the saturation current of a B below the threshold", {Q::FluxDensity, Check::SaturationCurrent, {18}},
         U',', "B достигнет 0,3~Тл, порога насыщения ферритов, при токе 18,00~А"},
        {"a powder's field, no material known", {Q::FluxDensity, Check::PowderPermeability, {929.66, 11.68}}, U',',
         "У порошкового сердечника проницаемость падает с ростом поля, и витков нужно больше: проверьте её по "
         "кривой материала при H~= 929,7~А/м (11,68~Э) или подберите кольцо кнопкой «Подбор…»"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.finding, c.sep), nb(c.line)) << c.name;
}

TEST(DesignNotes, TheConvertersNewFiguresInWords)
{
    using Q = Quantity;
    struct Case {
        const char *name;
        // In InputCapacitorRms the third figure picks the ending of the line: 1 where a lower
        // input voltage raises the current towards Iout/2, 0 where the value at Vin is already the
        // highest.
        Finding finding;
        const char *line;
    };
    // StandardValue holds the E12 values below and above and then the calculated one, from which
    // the deviations count: 220 / 222.222 gives −1,0 % and 270 / 222.222 gives +21,5 %. Equal
    // neighbours mean that the result is itself an E12 value. A deviation that rounds to zero
    // keeps its sign. For the ESR the unit is chosen after rounding to four digits: 0.99996
    // becomes 1,000 Ом, not 1000 мОм, while 0.9999 is still 999,9 мОм.
    const Case cases[] = {
        // The higher neighbour keeps the design: L the ripple within LIR, C within ΔV.
        {"E12 below and above", {Q::Inductance, Check::StandardValue, {220e-6, 270e-6, 222.222e-6}},
         "Ряд E12: 220~мкГн (−1,0~%) или 270~мкГн (+21,5~%); пульсации тока в пределах LIR сохранит больший"},
        {"a result an E12 value", {Q::Capacitance, Check::StandardValue, {47e-6, 47e-6, 47e-6}},
         "Номинал ряда E12: 47~мкФ"},
        {"a deviation that rounds to nothing", {Q::Capacitance, Check::StandardValue, {47e-6, 56e-6, 47.0001e-6}},
         "Ряд E12: 47~мкФ (−0,0~%) или 56~мкФ (+19,1~%); пульсации в пределах ΔV сохранит больший"},
        // The ESR in Ω from 1 Ω up, four digits always.
        {"ESR 1 Ω", {Q::Capacitance, Check::EsrLimit, {1.0}},
         "Ёмкость рассчитана без учёта ESR, а ESR~= 1,000~Ом уже само даёт пульсации ΔV, поэтому выбирайте "
         "конденсатор с ESR намного меньше"},
        {"ESR rounding up to 1 Ω", {Q::Capacitance, Check::EsrLimit, {0.99996}},
         "Ёмкость рассчитана без учёта ESR, а ESR~= 1,000~Ом уже само даёт пульсации ΔV, поэтому выбирайте "
         "конденсатор с ESR намного меньше"},
        {"ESR below 1 Ω", {Q::Capacitance, Check::EsrLimit, {0.9999}},
         "Ёмкость рассчитана без учёта ESR, а ESR~= 999,9~мОм уже само даёт пульсации ΔV, поэтому выбирайте "
         "конденсатор с ESR намного меньше"},
        {"the inductor's RMS current", {Q::Ipeak, Check::InductorRmsCurrent, {6.0224580}},
         "Действующий ток дросселя √(Iout² + Iripple²/12)~= 6,022~А: по нему выбирают провод, а на насыщение "
         "сердечник проверяют по Ipeak"},
        {"the input capacitor's below D 0,5", {Q::DutyCycle, Check::InputCapacitorRms, {1.452, 3, 1}},
         "Действующий ток входного конденсатора Iout·√(D(1 − D))~= 1,452~А при Vin, наибольшем входном "
         "напряжении; при снижении входного напряжения он растёт к Iout/2~= 3,000~А (при D~= 0,5)"},
        {"the input capacitor's from D 0,5 up", {Q::DutyCycle, Check::InputCapacitorRms, {1.792, 3, 0}},
         "Действующий ток входного конденсатора Iout·√(D(1 − D))~= 1,792~А при Vin, наибольшем входном "
         "напряжении; это наибольший его ток при любом входном напряжении до Vin"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.finding), nb(c.line)) << c.name;
}

TEST(DesignNotes, PowderCoresOnlyWhereThePermeabilityIsTheirs)
{
    using Q = Quantity;
    // The ferrites' threshold is a warning above a powder's μ only (the
    // checks' table): its words are a ferrite's.
    const std::string saturates =
        "Внимание: B выше 0,3~Тл: ферритовый сердечник может насыщаться (у силовых ферритов насыщение 0,3–0,5~Тл "
        "при 25~°C и ниже при нагреве), и тогда индуктивность падает; 0,3~Тл этот дроссель даёт уже при токе "
        "2,405~А; снизить индукцию помогут меньшая μ, кольцо большего размера или сердечник с зазором";
    const std::string al = "AL идеального кольца: 402,0~нГн/виток²; сравните с каталожным AL сердечника (допуск ";
    struct Case {
        double mu;
        bool powder;
    };
    // The limit is inclusive: μ 300 still counts as a powder's and 300.001 does not.
    for (const Case c : {Case{300, true}, Case{125, true}, Case{300.001, false}, Case{2200, false}}) {
        if (!c.powder) {
            // The first two figures, one field strength in A/m and in Oe (3971 / 79,58 ≈ 49,90),
            // do not appear in the words; the line shows the third, the current at which 0,3 Тл is
            // reached.
            const Finding warning{Q::FluxDensity, Check::CoreSaturation, {3971, 49.90, 2.405, c.mu}};
            EXPECT_EQ(lineOf(warning), nb(saturates)) << c.mu;
        }
        const Finding factor{Q::Turns, Check::InductanceFactor, {402.0e-9, c.mu}};
        // The beginning is shared and the ending differs. Up to μ 300 both tolerances are named,
        // as such a μ does not by itself rule a ferrite out.
        EXPECT_EQ(lineOf(factor), nb(al + (c.powder ? "±8~% у порошковых, ±20–30~% у ферритовых)"
                                                    : "±20–30~% у ферритовых)")))
            << c.mu;
    }
}

// The words of a known material's findings: the material by its maker and
// name, or without them where a finding has none.
TEST(DesignNotes, AKnownMaterialsFindingsNameIt)
{
    using Q = Quantity;
    // Both part numbers have to be in the catalogue with a material, as the result is dereferenced
    // at once and the expected lines spell out the material's maker and name.
    const Material *n87 = findRing("B64290L0638X087")->material;
    const Material *koolMu = findRing("0077083A7")->material;
    // Takes the finding by value and sets the material on the copy, so a row can stay a braced
    // list. Rows that do not go through it name no material, and their lines have to read well
    // without one.
    const auto of = [](Finding f, const Material *material) {
        f.material = material;
        return f;
    };
    struct Case {
        const char *name;
        Finding finding;
        const char *line;
    };
    // The turns are inflected by the sentence here, «при 9 витках», «при 21 витке», «с 101
    // витком», so these rows cover other endings than the winding's test. Fields are rounded to
    // three digits, 12345 A/m to 12,3 кА/м and 155.13 Э to 155. FerriteSaturation and
    // FerriteLimitCurrent carry the same four values in different orders: B, limit, current, turns
    // in the first, and current, limit, B, turns in the second.
    const Case cases[] = {
        {"a ferrite past 80 % of its hot Bsat",
         of({Q::FluxDensity, Check::FerriteSaturation, {0.5123, 0.31184, 1.2345, 9}}, n87),
         "Внимание: при 9 витках B~= μ0·μ·N·I/lₑ = 512,3~мТл выше 311,8~мТл — 80~% индукции насыщения TDK N87 при "
         "100~°C: феррит без зазора теряет проницаемость ещё до насыщения, а работающий дроссель горячий; этот "
         "предел дроссель достигает уже при токе 1,234~А; снизить индукцию помогут меньшая μ, кольцо большего "
         "размера или сердечник с зазором"},
        {"within it", of({Q::FluxDensity, Check::FerriteLimitCurrent, {12.345, 0.31184, 0.25, 21}}, n87),
         "При 21 витке B~= μ0·μ·N·I/lₑ = 250,0~мТл и достигнет 311,8~мТл, 80~% индукции насыщения TDK N87 при "
         "100~°C, при токе 12,35~А"},
        {"within it, no material named", {Q::FluxDensity, Check::FerriteLimitCurrent, {12.345, 0.31184, 0.25, 1}},
         "При 1 витке B~= μ0·μ·N·I/lₑ = 250,0~мТл и достигнет 311,8~мТл, 80~% индукции насыщения при 100~°C, при "
         "токе 12,35~А"},
        {"less than half the permeability left",
         of({Q::FluxDensity, Check::PermeabilityLost, {0.4499, 12345, 155.13, 101}}, koolMu),
         "Внимание: при токе I у Magnetics Kool Mµ 60 с 101 витком поле H~= 12,3~кА/м (155~Э) оставляет лишь "
         "45,0~% начальной проницаемости, меньше 50~%: дальше индуктивность круто падает с ростом тока; возьмите "
         "кольцо большего размера или материал с меньшей μ"},
        {"a ring of its envelope only", of({Q::Turns, Check::EnvelopeOnly, {}}, koolMu),
         "Внимание: у кольца (Magnetics Kool Mµ 60) нет размеров сердечника без покрытия: в каталоге лишь его "
         "габариты после покрытия, и AL, рассчитанный по ним, на 20–30~% выше, чем у сердечника, — витков N "
         "выходит меньше нужного; уточните размеры сердечника у производителя или подберите другое кольцо "
         "кнопкой «Подбор…»"},
        {"no whole turns keep L", of({Q::Turns, Check::NoWholeTurns, {18, 180.1e-6, 222.222e-6}}, koolMu),
         "Внимание: никакое целое число витков не сохраняет L при токе I на этом кольце (Magnetics Kool Mµ 60): с "
         "ростом витков поле снижает проницаемость быстрее, чем растёт N², и больше всего даёт число витков 18: "
         "L~= 180,1~мкГн вместо нужной 222,2~мкГн; возьмите кольцо большего размера или материал с меньшей μ"},
        {"the bias-aware turns", of({Q::Turns, Check::BiasedTurns, {58, 0.76049, 223.14e-6, 293.66e-6}}, koolMu),
         "С учётом подмагничивания (Magnetics Kool Mµ 60): 58 витков, при токе I остаётся 76,0~% проницаемости, "
         "L~= 223,1~мкГн (без тока 293,7~мкГн)"},
        {"21 turns, no material named", {Q::Turns, Check::BiasedTurns, {21, 0.9, 2e-3, 2.2e-3}},
         "С учётом подмагничивания: 21 виток, при токе I остаётся 90,0~% проницаемости, L~= 2,000~мГн (без тока "
         "2,200~мГн)"},
        {"the field at them", of({Q::FluxDensity, Check::BiasedField, {4064, 51.06, 0.2328, 58}}, koolMu),
         "При 58 витках на эффективной длине lₑ~= π(D1 − D2)/ln(D1/D2): H~= 4,06~кА/м (51,1~Э), B~= "
         "μ0·μ(H)·N·I/lₑ = 232,8~мТл"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.finding), nb(c.line)) << c.name;
}

using Texts = std::map<Quantity, const char *>;

// Texts as typed, in the fields' units. notesOfDesign reads them with at(), which throws for a
// missing key, so each input the calculations ask for needs its entry. They give a ripple of 30 %
// of 6 A = 1,8 A, a peak of 6 + 0,9 = 6,9 A and, with D = 12 / 24, an L of 12 V · 0,5 / (15 kHz ·
// 1,8 A) ≈ 222,2 µH. The ring's 220 and 8 are inputs of its own and do not follow from these.
const Texts kDefaults{{Quantity::VinMax, "24"},
                      {Quantity::Vout, "12"},
                      {Quantity::IoutMax, "6"},
                      {Quantity::Lir, "30"},
                      {Quantity::Frequency, "15"},
                      {Quantity::Ripple, "200"},
                      {Quantity::OuterDiameter, "29,5"},
                      {Quantity::InnerDiameter, "19"},
                      {Quantity::CoreHeight, "14,5"},
                      {Quantity::Permeability, "2200"},
                      {Quantity::WantedInductance, "220"},
                      {Quantity::Current, "8"}};

// Each written result's notes, the design run as the window runs it.
std::map<Quantity, ResultNotes> notesOfDesign(const Texts &changes)
{
    Texts texts = kDefaults;
    for (const auto &[q, text] : changes)
        texts[q] = text;
    std::map<Quantity, ResultNotes> out;
    for (const bool toroid : {false, true}) {
        // told collects each number as the calculation tells it; values holds what the checks may
        // see. Both start empty for each of the two runs, so the ring is checked without the
        // converter's numbers.
        DesignValues told{}, values{};
        const auto in = [&](Quantity q) { return fromUtf8(texts.at(q)); };
        const auto written = [&](Quantity q, const std::u32string &) {
            // A result enters values once its text is written, with the number told before it. The
            // calculation must therefore tell a result first and write it second; the other way
            // round an empty value would be copied and the result would get no notes.
            values[static_cast<std::size_t>(q)] = told[static_cast<std::size_t>(q)];
        };
        const auto tell = [&](Quantity q, double v) {
            told[static_cast<std::size_t>(q)] = v;
            // An input does not wait for a written text: its number goes in at once, so the checks
            // have it even if the calculation fails later.
            if (isInput(q))
                values[static_cast<std::size_t>(q)] = v;
        };
        // A failing calculation can throw after it has written some results. With Vout equal to
        // Vin, Iripple, Ipeak, D and L are written and C is not, so the checks still run on four
        // results.
        try {
            if (toroid)
                calcToroidWithValues(in, U',', written, tell);
            else
                calcConverterWithValues(in, U',', written, tell);
        } catch (const CalcError &) {
            // the results written before stay
        }
        // The empty second argument tells the ring's checks neither a known ring nor a carried
        // design, so the lines are those for typed values.
        const std::vector<Finding> findings = toroid ? checkToroid(values, {}) : checkConverter(values);
        for (std::size_t k = 0; k < kQuantityCount; ++k)
            if (!isInput(static_cast<Quantity>(k)) && values[k])
                out[static_cast<Quantity>(k)] = notesFor(static_cast<Quantity>(k), findings, U',');
    }
    return out;
}

// The findings come from the checks here and not by hand: changed texts go through calculation,
// checks and notes, and three flags per result are compared. A warning alone leaves the derived
// lines standing; they go when the result is invalid.
TEST(DesignNotes, OnlyAnInvalidDesignLosesItsDerivedValues)
{
    using Q = Quantity;
    // name | changes | per written result: warned, invalid, has derived lines
    struct State {
        bool warned, invalid, derived;
        // Needed by the map comparison at the end, which compares its elements with ==.
        bool operator==(const State &o) const
        {
            return warned == o.warned && invalid == o.invalid && derived == o.derived;
        }
    };
    const State fine{false, false, true}, warnedStanding{true, false, true}, invalid{true, true, false};
    struct Case {
        const char *name;
        Texts changes;
        std::map<Q, State> expected;
    };
    // A case changes the texts of one group at most, and the other group's results keep their
    // default states, as the two are calculated apart. With Iout at −6, D stays fine since it is
    // Vout / Vin = 0,5. In the small ring 24 turns of wire, 1,670 mm with its insulation, take 24
    // · 1,67² / 10² ≈ 0,67 of the hole, above the 40 % of the warning.
    const Case cases[] = {
        {"defaults: B saturates, keeps H", {},
         {{Q::Iripple, fine}, {Q::Ipeak, fine}, {Q::DutyCycle, fine}, {Q::Inductance, fine},
          {Q::Capacitance, fine}, {Q::Turns, fine}, {Q::FluxDensity, warnedStanding}}},
        {"Vout = Vin: every written converter result", {{Q::Vout, "24"}},
         {{Q::Iripple, invalid}, {Q::Ipeak, invalid}, {Q::DutyCycle, invalid}, {Q::Inductance, invalid},
          {Q::Turns, fine}, {Q::FluxDensity, warnedStanding}}},
        {"LIR 60 %: a warning that leaves the design standing", {{Q::Lir, "60"}},
         {{Q::Iripple, warnedStanding}, {Q::Ipeak, fine}, {Q::DutyCycle, fine}, {Q::Inductance, fine},
          {Q::Capacitance, fine}, {Q::Turns, fine}, {Q::FluxDensity, warnedStanding}}},
        {"Iout negative: D is not computed from it", {{Q::IoutMax, "-6"}},
         {{Q::Iripple, invalid}, {Q::Ipeak, invalid}, {Q::DutyCycle, fine}, {Q::Inductance, invalid},
          {Q::Capacitance, invalid}, {Q::Turns, fine}, {Q::FluxDensity, warnedStanding}}},
        {"I zero: B alone; N keeps its AL", {{Q::Current, "0"}},
         {{Q::Iripple, fine}, {Q::Ipeak, fine}, {Q::DutyCycle, fine}, {Q::Inductance, fine},
          {Q::Capacitance, fine}, {Q::Turns, fine}, {Q::FluxDensity, invalid}}},
        // 20 × 10 mm at µ 200: 24 turns of 1,60 mm fill 67 % of the hole; a
        // powder's µ, so B has no ferrite warning.
        {"a winding that does not fit keeps its figures",
         {{Q::OuterDiameter, "20"}, {Q::InnerDiameter, "10"}, {Q::Permeability, "200"}},
         {{Q::Iripple, fine}, {Q::Ipeak, fine}, {Q::DutyCycle, fine}, {Q::Inductance, fine},
          {Q::Capacitance, fine}, {Q::Turns, warnedStanding}, {Q::FluxDensity, fine}}},
    };
    for (const Case &c : cases) {
        std::map<Q, State> got;
        for (const auto &[q, notes] : notesOfDesign(c.changes))
            got[q] = {notes.warned(), notes.invalid, !notes.derived.empty()};
        // Map equality takes in the keys, so a written result that was not expected fails just as
        // a missing one does.
        EXPECT_TRUE(got == c.expected) << c.name;
    }
}

TEST(DesignNotes, TheRingWoundForTheConvertersInductor)
{
    // The converter's L and Ipeak as it writes them, typed into the ring;
    // the checks not told the converter's design: Ipeak is a DC current.
    const auto carried = notesOfDesign({{Quantity::WantedInductance, "222,222"}, {Quantity::Current, "6,900"}});
    // The whole list is compared, so the order and number of the lines count too. lines() puts
    // warnings first, so a warning on N would shift the list and fail.
    EXPECT_EQ(lines(carried.at(Quantity::Turns)),
              (std::vector<std::string>{
                  nb("Целое число витков: 9, с ним L~= 227,4~мкГн, B~= 2,254~Тл"),
                  nb("AL идеального кольца: 2807~нГн/виток²; сравните с каталожным AL сердечника (допуск ±20–30~% у "
                     "ферритовых)"),
                  nb("Провод — на постоянный ток I~= 6,900~А (провод дросселя преобразователя выбирают по "
                     "действующему току: перенесите расчёт кнопкой «В расчет кольца»)"),
                  nb("Медный провод на 4~А/мм²: номинал Ø~1,60~мм, с изоляцией 1,670~мм (расчётный диаметр 1,482~мм, "
                     "сечение 1,725~мм²)"),
                  nb("В первом слое по окружности отверстия 32 витка, обмотка ляжет в 1 слой; провод займёт 7,0~% "
                     "площади отверстия"),
                  nb("Провод без выводов: длина 402,7~мм, сопротивление 3,453~мОм при 20~°C и 4,539~мОм при 100~°C, "
                     "потери в меди при 100~°C I²R~= 216,1~мВт"),
                  nb("Перегрев в неподвижном воздухе не менее ΔT~= (P[мВт]/A[см²])^0,833 = 5,17~К: потери в меди "
                     "P~= 216,1~мВт с поверхности A~= 30,09~см², без потерь в сердечнике")}));
}

}  // namespace
