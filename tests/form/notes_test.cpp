// The design checks' words for the winding, the converter's currents, the
// standard values and which results a warning makes invalid.
#include "calc/calcerror.h"
#include "calc/calculation.h"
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
    for (std::size_t at; (at = text.find('~')) != std::string::npos;)
        text.replace(at, 1, "\u00A0");
    return text;
}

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
    return all.size() == 1 ? all[0] : "(" + std::to_string(all.size()) + " lines)";
}

TEST(WindingNotes, EachFigureInWords)
{
    using Q = Quantity;
    struct Case {
        const char *name;
        Finding finding;
        char32_t sep;
        const char *line;  // «~»: a no-break space
    };
    const Case cases[] = {
        {"the fill alone", {Q::Turns, Check::WindingDoesNotFit, {0.4008, 10, 10}}, U',',
         "Внимание: обмотка не помещается в кольцо: медь займёт 40,1~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%"},
        {"a layer short: the turns the hole holds", {Q::Turns, Check::WindingDoesNotFit, {1.422, 2, 5}}, U',',
         "Внимание: обмотка не помещается в кольцо: медь займёт 142,2~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; в отверстие проходит лишь 2 витка этого провода"},
        {"one turn", {Q::Turns, Check::WindingDoesNotFit, {0.53, 1, 2}}, U'.',
         "Внимание: обмотка не помещается в кольцо: медь займёт 53.0~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; в отверстие проходит лишь 1 виток этого провода"},
        {"the wire does not pass the hole", {Q::Turns, Check::WindingDoesNotFit, {5.76, 0, 10}}, U',',
         "Внимание: обмотка не помещается в кольцо: медь займёт 576,0~% площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%; провод не проходит в отверстие"},
        {"a fill past any double", {Q::Turns, Check::WindingDoesNotFit, {HUGE_VAL, 1e300, 1e300}}, U',',
         "Внимание: обмотка не помещается в кольцо: медь займёт больше площади отверстия, а при ручной намотке "
         "редко удаётся больше 40~%"},
        {"the nominal wire", {Q::Turns, Check::WireDiameter, {2e-6, 1.5957691216057308e-3, 1.6e-3}}, U',',
         "Медный провод на 4~А/мм²: номинал Ø~1,6~мм (расчётный диаметр 1,596~мм, сечение 2,000~мм²)"},
        {"a thin wire, the point", {Q::Turns, Check::WireDiameter, {0.0098e-6, 0.1117e-3, 0.112e-3}}, U'.',
         "Медный провод на 4~А/мм²: номинал Ø~0.112~мм (расчётный диаметр 0.1117~мм, сечение 0.009800~мм²)"},
        {"past 5 mm", {Q::Turns, Check::ParallelWires, {30e-6, 6.180e-3}}, U',',
         "Медный провод на 4~А/мм²: сечение 30,00~мм² (диаметр 6,180~мм), а круглого обмоточного провода толще "
         "5~мм нет: мотайте несколькими проводами в параллель"},
        {"34 turns, 1 layer", {Q::Turns, Check::WindingLayers, {34, 1}}, U',',
         "В первом слое по окружности отверстия 34 витка, обмотка ляжет в 1 слой"},
        {"21 turns, 2 layers", {Q::Turns, Check::WindingLayers, {21, 2}}, U',',
         "В первом слое по окружности отверстия 21 виток, обмотка ляжет в 2 слоя"},
        {"11 turns, 5 layers", {Q::Turns, Check::WindingLayers, {11, 5}}, U',',
         "В первом слое по окружности отверстия 11 витков, обмотка ляжет в 5 слоёв"},
        {"112 turns, 14 layers", {Q::Turns, Check::WindingLayers, {112, 14}}, U',',
         "В первом слое по окружности отверстия 112 витков, обмотка ляжет в 14 слоёв"},
        {"the default wire's length", {Q::Turns, Check::WireLength, {0.40074, 3.4364e-3, 0.21993}}, U',',
         "Провод без выводов: длина 400,7~мм, сопротивление 3,436~мОм при 20~°C, потери в меди I²R~= 219,9~мВт"},
        {"a metre, an ohm, watts", {Q::Turns, Check::WireLength, {1.057, 1.5, 2}}, U',',
         "Провод без выводов: длина 1,057~м, сопротивление 1,500~Ом при 20~°C, потери в меди I²R~= 2,000~Вт"},
        {"the saturation current of a B below the threshold", {Q::FluxDensity, Check::SaturationCurrent, {18}},
         U',', "B достигнет 0,3~Тл, порога насыщения ферритов, при токе 18,00~А"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.finding, c.sep), nb(c.line)) << c.name;
}

TEST(DesignNotes, TheConvertersNewFiguresInWords)
{
    using Q = Quantity;
    struct Case {
        const char *name;
        Finding finding;
        const char *line;
    };
    const Case cases[] = {
        {"E12 below and above", {Q::Inductance, Check::StandardValue, {220e-6, 270e-6, 222.222e-6}},
         "Ряд E12: 220~мкГн (−1,0~%) или 270~мкГн (+21,5~%)"},
        {"a result an E12 value", {Q::Capacitance, Check::StandardValue, {47e-6, 47e-6, 47e-6}},
         "Номинал ряда E12: 47~мкФ"},
        {"a deviation that rounds to nothing", {Q::Capacitance, Check::StandardValue, {47e-6, 56e-6, 47.0001e-6}},
         "Ряд E12: 47~мкФ (−0,0~%) или 56~мкФ (+19,1~%)"},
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
        {"the input capacitor's", {Q::DutyCycle, Check::InputCapacitorRms, {1.452, 3}},
         "Действующий ток входного конденсатора Iout·√(D(1 − D))~= 1,452~А при Vin, наибольшем входном "
         "напряжении; при меньшем он может вырасти, но не выше Iout/2~= 3,000~А"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.finding), nb(c.line)) << c.name;
}

TEST(DesignNotes, PowderCoresOnlyWhereThePermeabilityIsTheirs)
{
    using Q = Quantity;
    const std::string saturates =
        "Внимание: B выше 0,3~Тл: ферритовый сердечник может насыщаться (у силовых ферритов насыщение 0,3–0,5~Тл "
        "при 25~°C и ниже при нагреве), и тогда индуктивность падает; 0,3~Тл этот дроссель даёт уже при токе "
        "2,405~А; снизить индукцию помогут меньшая μ, кольцо большего размера или сердечник с зазором";
    const std::string powder = "; у порошкового сердечника (насыщение 0,75–1,5~Тл) проницаемость падает плавно: "
                               "проверьте её по кривой материала при H~= 3,971~кА/м (49,90~Э)";
    const std::string al = "AL идеального кольца: 402,0~нГн/виток²; сравните с каталожным AL сердечника (допуск ";
    struct Case {
        double mu;
        bool powder;
    };
    for (const Case c : {Case{300, true}, Case{125, true}, Case{300.001, false}, Case{2200, false}}) {
        const Finding warning{Q::FluxDensity, Check::CoreSaturation, {3971, 49.90, 2.405, c.mu}};
        EXPECT_EQ(lineOf(warning), nb(saturates + (c.powder ? powder : ""))) << c.mu;
        const Finding factor{Q::Turns, Check::InductanceFactor, {402.0e-9, c.mu}};
        EXPECT_EQ(lineOf(factor), nb(al + (c.powder ? "±8~% у порошковых, ±20–30~% у ферритовых)"
                                                    : "±20–30~% у ферритовых)")))
            << c.mu;
    }
}

using Texts = std::map<Quantity, const char *>;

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
        DesignValues told{}, values{};
        const auto in = [&](Quantity q) { return fromUtf8(texts.at(q)); };
        const auto written = [&](Quantity q, const std::u32string &) {
            values[static_cast<std::size_t>(q)] = told[static_cast<std::size_t>(q)];
        };
        const auto tell = [&](Quantity q, double v) {
            told[static_cast<std::size_t>(q)] = v;
            if (isInput(q))
                values[static_cast<std::size_t>(q)] = v;
        };
        try {
            if (toroid)
                calcToroidWithValues(in, U',', written, tell);
            else
                calcConverterWithValues(in, U',', written, tell);
        } catch (const CalcError &) {
            // the results written before stay
        }
        const std::vector<Finding> findings = toroid ? checkToroid(values, {}) : checkConverter(values);
        for (std::size_t k = 0; k < kQuantityCount; ++k)
            if (!isInput(static_cast<Quantity>(k)) && values[k])
                out[static_cast<Quantity>(k)] = notesFor(static_cast<Quantity>(k), findings, U',');
    }
    return out;
}

TEST(DesignNotes, OnlyAnInvalidDesignLosesItsDerivedValues)
{
    using Q = Quantity;
    // name | changes | per written result: warned, invalid, has derived lines
    struct State {
        bool warned, invalid, derived;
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
        // 20 × 10 mm at µ 200: 24 turns of 1,60 mm fill 61 % of the hole.
        {"a winding that does not fit keeps its figures",
         {{Q::OuterDiameter, "20"}, {Q::InnerDiameter, "10"}, {Q::Permeability, "200"}},
         {{Q::Iripple, fine}, {Q::Ipeak, fine}, {Q::DutyCycle, fine}, {Q::Inductance, fine},
          {Q::Capacitance, fine}, {Q::Turns, warnedStanding}, {Q::FluxDensity, warnedStanding}}},
    };
    for (const Case &c : cases) {
        std::map<Q, State> got;
        for (const auto &[q, notes] : notesOfDesign(c.changes))
            got[q] = {notes.warned(), notes.invalid, !notes.derived.empty()};
        EXPECT_TRUE(got == c.expected) << c.name;
    }
}

TEST(DesignNotes, TheRingWoundForTheConvertersInductor)
{
    // The converter's L and Ipeak as it writes them, typed into the ring.
    const auto carried = notesOfDesign({{Quantity::WantedInductance, "222,222"}, {Quantity::Current, "6,900"}});
    EXPECT_EQ(lines(carried.at(Quantity::Turns)),
              (std::vector<std::string>{
                  nb("Целое число витков: 9, с ним L~= 227,4~мкГн, B~= 2,254~Тл"),
                  nb("AL идеального кольца: 2807~нГн/виток²; сравните с каталожным AL сердечника (допуск ±20–30~% у "
                     "ферритовых)"),
                  nb("Медный провод на 4~А/мм²: номинал Ø~1,6~мм (расчётный диаметр 1,482~мм, сечение 1,725~мм²)"),
                  nb("В первом слое по окружности отверстия 34 витка, обмотка ляжет в 1 слой"),
                  nb("Провод без выводов: длина 400,7~мм, сопротивление 3,436~мОм при 20~°C, потери в меди "
                     "I²R~= 163,6~мВт")}));
}

}  // namespace
