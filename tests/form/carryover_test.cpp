/*
 * Checks when the converter's L and Ipeak may be carried into the ring calculation, what the
 * button says when they may not, where the button sits, and how the design is written out as text.
 * The rule tests pass hand-made result slots straight to carryOverState, so states that are hard
 * to reach by calculating can be set up directly. The flow tests drive MainFormFlow against a
 * FakeWindow, which holds the field texts and records the input writes, error reports and button
 * states the flow sends it. There firstShow does the first calculation; before it both results
 * count as never calculated. A test that changes window.texts directly must then call inputEdited
 * or resultEdited, because that call is how the flow learns of the edit.
 */
#include "calc/text.h"
#include "form/carryover.h"
#include "form/designsummary.h"
#include "form/flow.h"
#include "form/mainformtable.h"
#include "identity/identity.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;

namespace {

// ---- The carry-over button's rule -------------------------------------------

// The rule over the converter's results as the flow holds them.
CarryOverState stateOf(const ResultSlot &inductance, const ResultSlot &ipeak)
{
    // The return type is spelled out because a deduced one would be a copy, and the reference the
    // rule receives would then refer to a temporary.
    return carryOverState([&](Quantity q) -> const ResultSlot & {
        // The rule may ask for these two quantities and no others; a request for another one fails
        // the test here by name, yet still gets a valid slot so the run goes on.
        EXPECT_TRUE(q == Quantity::Inductance || q == Quantity::Ipeak) << nameOf(q);
        return q == Quantity::Inductance ? inductance : ipeak;
    });
}

// Runs the rule over one table of result pairs and compares the button's state, its reason and its
// accessible description, with the expected remedy worked out from the expected reason.
TEST(CarryOverRule, EnabledOnlyWhileBothResultsHoldAndSayWhyOtherwise)
{
    using S = ResultState;
    // A result as plain values (a table of std::strings trips GCC's
    // uninitialised-use warning): its text, state, whether its notes say it
    // is invalid, and its exact value.
    struct R {
        // Text and value are set separately, so a case can make them disagree. The text is in the
        // field's unit and the value in base units: 222,222 мкГн goes with 222.222e-6.
        const char32_t *text;
        ResultState state;
        bool invalid;
        double value;
        // The nested braces are the notes, here without warnings or derived lines, so that only
        // the invalid flag can influence the rule.
        ResultSlot slot() const { return {text, state, {{}, {}, invalid}, value}; }
    };
    // A pair that passes, so a case that spoils one result proves that this result alone disables
    // the button.
    const R good{U"222,222", S::Current, false, 222.222e-6};
    const R goodIpeak{U"6,900", S::Current, false, 6.9};
    // Both remedies start with a newline because they are appended straight to the cause line.
    const std::string calculate = "\nНажмите «Рассчитать» в расчете преобразователя";
    const std::string change = "\nИсправьте данные преобразователя";
    struct Case {
        const char *name;
        R inductance, ipeak;
        const char *reason;  // empty: enabled
    };
    // One cause shared by both results gives a single line in the plural. The cases also fix which
    // cause wins: an empty typed-over field is reported as typed over, not as never calculated,
    // and an invalid negative L is reported as invalid, not as not above zero.
    const Case cases[] = {
        {"both current", good, goodIpeak, ""},
        {"exponent form still above zero", {U"1,235E+18", S::Current, false, 1.235e12}, goodIpeak, ""},
        {"L stale", {U"222,222", S::Stale, false, 222.222e-6}, goodIpeak, "Результат L не пересчитан для текущих данных"},
        {"both stale", {U"222,222", S::Stale, false, 222.222e-6}, {U"6,900", S::Stale, false, 6.9},
         "Результаты L и Ipeak не пересчитаны для текущих данных"},
        {"Ipeak typed over", good, {U"7", S::TypedOver, false, 0}, "Результат Ipeak введен вручную"},
        {"typed over to nothing is typed over", {U"", S::TypedOver, false, 0}, goodIpeak, "Результат L введен вручную"},
        {"never calculated", {U"", S::Stale, false, 0}, {U"", S::Stale, false, 0}, "Результаты L и Ipeak не рассчитаны"},
        {"blank counts as empty", {U"  ", S::Current, false, 1}, goodIpeak, "Результат L не рассчитан"},
        {"L invalid", {U"222,222", S::Current, true, 222.222e-6}, goodIpeak,
         "Результат L недействителен: преобразователь с такими данными не работает"},
        {"both invalid", {U"222,222", S::Current, true, 222.222e-6}, {U"6,900", S::Current, true, 6.9},
         "Результаты L и Ipeak недействительны: преобразователь с такими данными не работает"},
        {"L negative", {U"-277,778", S::Current, false, -277.778e-6}, goodIpeak, "Результат L не больше нуля"},
        {"Ipeak zero", good, {U"0,000", S::Current, false, 0}, "Результат Ipeak не больше нуля"},
        {"invalid comes before its sign", {U"-277,778", S::Current, true, -277.778e-6}, goodIpeak,
         "Результат L недействителен: преобразователь с такими данными не работает"},
    };
    // Read from the table of descriptions instead of being repeated here, so rewording the
    // button's description needs no change in this test.
    const std::string does = accessibleDescription(Control::BtnCarryOver);
    for (const Case &c : cases) {
        // The slots are temporaries that live until the end of this statement, long enough for the
        // rule to read them through references.
        const CarryOverState state = stateOf(c.inductance.slot(), c.ipeak.slot());
        const std::string reason(c.reason);
        EXPECT_EQ(state.enabled, reason.empty()) << c.name;
        if (reason.empty()) {
            EXPECT_EQ(toUtf8(state.reason), "") << c.name;
            EXPECT_EQ(toUtf8(state.description), does) << c.name;
            // An enabled button has no cause and no remedy, so the checks below do not apply to
            // it.
            continue;
        }
        // Invalid or non-positive results need other inputs, while the remaining causes need a new
        // calculation. The stem «недействител» matches both the singular «недействителен» and the
        // plural «недействительны». One remedy is enough because no case in this table mixes the
        // two kinds.
        const bool fixInputs = reason.find("недействител") != std::string::npos ||
                               reason.find("не больше нуля") != std::string::npos;
        EXPECT_EQ(toUtf8(state.reason), reason + (fixInputs ? change : calculate)) << c.name;
        // What it does, then why it cannot now.
        EXPECT_EQ(toUtf8(state.description), does + "\n" + toUtf8(state.reason)) << c.name;
    }
}

// With a different cause for each result the lines cannot be merged: L comes first, then Ipeak,
// then both remedies, calculating before changing the inputs.
TEST(CarryOverRule, DifferentCausesGetALineEachAndBothRemedies)
{
    // The typed-over L has no exact value at all; its state must decide before the value is looked
    // at, or it would be reported as not above zero.
    const CarryOverState state = stateOf(ResultSlot{U"222,222", ResultState::TypedOver, {}, {}},
                                         ResultSlot{U"-1,000", ResultState::Current, {}, -1.0});
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(toUtf8(state.reason),
              "Результат L введен вручную\nРезультат Ipeak не больше нуля\n"
              "Нажмите «Рассчитать» в расчете преобразователя\nИсправьте данные преобразователя");
}

// Pairs of slots whose texts mislead or use the other separator, to show that the sign is taken
// from the exact value.
TEST(CarryOverRule, TheExactValueSaysWhetherItIsAboveZeroNotItsText)
{
    // No text is read back: the value the calculation computed decides,
    // whatever separator or rounding its text shows.
    const ResultSlot ipeak{U"6.900", ResultState::Current, {}, 6.9};
    EXPECT_FALSE(stateOf({U"-0.5", ResultState::Current, {}, -0.5e-6}, ipeak).enabled);
    EXPECT_TRUE(stateOf({U"0.5", ResultState::Current, {}, 0.5e-6}, ipeak).enabled);
    // 4e-10 H is 0.0004 мкГн, which three decimals show as 0,000. It is still above zero and may
    // be carried; the same text with -4e-10 behind it, on the next line, may not.
    EXPECT_TRUE(stateOf({U"0,000", ResultState::Current, {}, 4e-10}, ipeak).enabled) << "shown as zero, above it";
    EXPECT_FALSE(stateOf({U"0,000", ResultState::Current, {}, -4e-10}, ipeak).enabled);
    EXPECT_FALSE(stateOf({U"1,000", ResultState::Current, {}, {}}, ipeak).enabled) << "no value: not above zero";
}

// Uses the fuller form of carryOverState, which also reads the converter's input texts. That lets
// the tooltip name the fields at fault, where the slots alone could only say that a result is out
// of date.
TEST(CarryOverRule, SaysWhatItCarriesAndWhyNotInTheUsersWords)
{
    using S = ResultState;
    // The enabled tooltip joins symbol, equals sign, number and unit with no-break spaces; an
    // ordinary space in their place would fail the comparison.
    const std::string nb = "\u00A0";
    const auto notBelow = [](Quantity result) { return Finding{result, Check::OutputNotBelowInput}; };
    // The fourth member is the input at fault, which the tooltip turns into a field name. The
    // check for Vout against Vin needs none, as its sentence already names both voltages.
    const auto notPositive = [](Quantity result, Quantity input) {
        return Finding{result, Check::NonPositiveInput, {}, input};
    };
    const ResultSlot l{U"222,222", S::Current, {}, 222.222e-6}, ipeak{U"6,900", S::Current, {}, 6.9};
    const ResultSlot lStale{U"222,222", S::Stale, {}, {}}, ipeakStale{U"6,900", S::Stale, {}, {}};
    // Texts as a user would see them in the fields, not numbers, so a case can put an empty string
    // or a letter in their place.
    const std::map<Quantity, std::u32string> defaults = {
        {Quantity::VinMax, U"24"}, {Quantity::Vout, U"12"}, {Quantity::IoutMax, U"6"},
        {Quantity::Lir, U"30"},    {Quantity::Frequency, U"15"}, {Quantity::Ripple, U"200"}};
    const std::string calculate = kCarryOverCalculate, change = kCarryOverChangeInputs;
    // name | L | Ipeak | the inputs that differ from the defaults | enabled | the tooltip
    struct Case {
        const char *name;
        ResultSlot inductance, ipeak;
        // Laid over the defaults, so a case lists just the fields it changes.
        std::map<Quantity, std::u32string> inputs;
        bool enabled;
        std::string toolTip;
    };
    // A faulty input changes the remedy: stale results normally ask for a calculation, but with
    // Vin empty the calculation could not succeed, so the advice is to change the inputs. A fault
    // is told once even when found twice: Iout at 0 is both in Ipeak's finding and in the field,
    // and a finding shared by L and Ipeak gives one sentence. The output ripple is named when it
    // is no number, but a ripple of 0 is not, and then the advice stays to calculate.
    const Case cases[] = {
        {"enabled: what it carries where", l, ipeak, {}, true,
         "Перенести в расчет индуктивности L" + nb + "=" + nb + "222,222" + nb + "мкГн и Ipeak" + nb + "=" + nb +
             "6,900" + nb + "А (в поля «L, мкГн» и «I, А») и рассчитать кольцо"},
        {"not yet calculated", {U"", S::Stale, {}, {}}, {U"", S::Stale, {}, {}}, {}, false,
         "Результаты L и Ipeak не рассчитаны\n" + calculate},
        {"out of date", lStale, ipeakStale, {{Quantity::VinMax, U"36"}}, false,
         "Результаты L и Ipeak не пересчитаны для текущих данных\n" + calculate},
        {"an input that is no number: named, not calculated", lStale, ipeakStale, {{Quantity::VinMax, U""}}, false,
         "Результаты L и Ipeak не пересчитаны для текущих данных\n"
         "В поле «Максимальное входное напряжение» не число\n" + change},
        {"two of them", lStale, ipeakStale, {{Quantity::VinMax, U""}, {Quantity::Ripple, U"x"}}, false,
         "Результаты L и Ipeak не пересчитаны для текущих данных\n"
         "В полях «Максимальное входное напряжение» и «Пульсации напряжения на выходе» не числа\n" + change},
        {"Vout not below Vin",
         {U"-277,778", S::Current, {{U"Внимание: x"}, {}, true, {notBelow(Quantity::Inductance)}}, -277.778e-6},
         {U"6,900", S::Current, {{U"Внимание: x"}, {}, true, {notBelow(Quantity::Ipeak)}}, 6.9},
         {{Quantity::Vout, U"30"}}, false,
         "Результаты L и Ipeak недействительны: преобразователь с такими данными не работает\n"
         "Выходное напряжение не меньше максимального входного: понижающий преобразователь так не работает\n" +
             change},
        {"an input not above zero the calculation stopped at", lStale, ipeak, {{Quantity::Frequency, U"0"}}, false,
         "Результат L не пересчитан для текущих данных\nДолжно быть больше нуля: «Частота преобразования»\n" + change},
        {"not above zero, as the checks found and as the fields hold", lStale,
         {U"0,000", S::Current, {{U"Внимание: x"}, {}, true, {notPositive(Quantity::Ipeak, Quantity::IoutMax)}}, 0.0},
         {{Quantity::IoutMax, U"0"}, {Quantity::Lir, U"-5"}}, false,
         "Результат L не пересчитан для текущих данных\n"
         "Результат Ipeak недействителен: преобразователь с такими данными не работает\n"
         "Должны быть больше нуля: «Максимальный выходной ток» и «LIR (20-50 % от Iout_max) %»\n" + change},
        {"ΔV is not carried: not in the way", {U"100", S::TypedOver, {}, {}}, ipeak, {{Quantity::Ripple, U"0"}},
         false, "Результат L введен вручную\n" + calculate},
        {"L typed over", {U"100", S::TypedOver, {}, {}}, ipeak, {}, false, "Результат L введен вручную\n" + calculate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::map<Quantity, std::u32string> inputs = defaults;
        for (const auto &[q, text] : c.inputs)
            inputs[q] = text;
        // The separator is passed along because the rule has to decide whether the input texts are
        // numbers.
        const CarryOverState state = carryOverState(
            [&](Quantity q) -> const ResultSlot & { return q == Quantity::Inductance ? c.inductance : c.ipeak; },
            [&](Quantity q) { return inputs.at(q); }, U',');
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(toUtf8(state.toolTip), c.toolTip);
        // While disabled, tooltip and reason are the same text; while enabled, the tooltip tells
        // what will be carried and the reason is empty.
        EXPECT_EQ(toUtf8(state.reason), c.enabled ? "" : c.toolTip);
        const std::string does = accessibleDescription(Control::BtnCarryOver);
        EXPECT_EQ(toUtf8(state.description), c.enabled ? does : does + "\n" + c.toolTip);
    }
}

// ---- The button in the window's table -------------------------------------

// A control's rectangle in the window's client area.
Rect inWindow(const ControlRow &row)
{
    // Adds the parent's offset one level deep, which is enough for a control in a group that lies
    // directly on the form. Size is unaffected.
    Rect rect = row.rect;
    if (row.parent != Control::MainForm) {
        rect.left += controlRow(row.parent).rect.left;
        rect.top += controlRow(row.parent).rect.top;
    }
    return rect;
}

// The comparisons are strict, so rectangles that merely touch do not overlap: with a at left 0,
// width 10 and b at left 10, the test 10 < 10 fails.
bool overlap(const Rect &a, const Rect &b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// Pins the button's place relative to its neighbours instead of fixed coordinates, so the layout
// can shift as long as the button stays below the ring group, left of About and inside the client
// area.
TEST(CarryOverButton, LiesInTheFreeAreaBelowTheRingLeftOfAboutAndIsTabbedBetweenThem)
{
    const ControlRow &carry = controlRow(Control::BtnCarryOver);
    const Rect rect = inWindow(carry);
    EXPECT_EQ(carry.handler, Handler::CarryOver);
    EXPECT_EQ(carry.kind, ControlKind::Button);
    EXPECT_LE(rect.width, 150);
    // These two rectangles are used without inWindow, so they compare correctly with the button's
    // as long as both controls lie directly on the main form.
    const Rect ring = controlRow(Control::GrBoxInductorCalc).rect;
    const Rect about = controlRow(Control::BtnAbout).rect;
    EXPECT_GE(rect.top, ring.top + ring.height) << "below the inductance group";
    EXPECT_GE(rect.left, ring.left) << "under it";
    EXPECT_LT(rect.left + rect.width, about.left) << "left of «О программе»";
    EXPECT_LE(rect.top + rect.height, kMainClientSize.height);
    // Comparing with the form's direct children is enough, provided a group's controls stay within
    // its box, since the box itself is compared.
    for (const ControlRow &row : mainFormControls()) {
        if (row.id != carry.id && row.parent == Control::MainForm) {
            EXPECT_FALSE(overlap(rect, inWindow(row))) << row.name;
        }
    }
    const std::vector<Control> order = tabOrder();
    const auto at = std::find(order.begin(), order.end(), Control::BtnCarryOver);
    ASSERT_NE(at, order.end());
    // Reads the neighbours on both sides, so the button must be neither first nor last in the tab
    // order.
    EXPECT_EQ(controlRow(*(at - 1)).parent, Control::GrBoxInductorCalc) << "after the inductance group";
    EXPECT_EQ(*(at + 1), Control::BtnAbout);
}

// ---- The design as text -----------------------------------------------------

TEST(DesignSummary, ListsEachGroupsInputsThenResultsWithStateAndNotes)
{
    // Every result field gets a plain current slot first, because the callback below looks slots
    // up with at(), which throws for a missing one. The special cases then overwrite four of them.
    std::map<Control, ResultSlot> results;
    for (const ControlRow &row : mainFormControls())
        if (row.kind == ControlKind::Edit && isResultField(row.id))
            results[row.id] = {U"1,000", ResultState::Current, {}, {}};
    results[Control::Edit5] = {U"222,222", ResultState::Current,
                               {{U"Внимание: первое"}, {U"Ряд E12: 220 мкГн", U"второе"}, false}, 222.222e-6};
    // A stale result keeps its old text in the summary, but its warning must not appear.
    results[Control::Edit6] = {U"75,000", ResultState::Stale, {{U"Внимание: не для устаревшего"}, {}, false}, {}};
    results[Control::Edit10] = {U"7", ResultState::TypedOver, {}, {}};
    // An empty text is written as a dash, so the line still shows that a result belongs there.
    results[Control::Edit19] = {U"", ResultState::Stale, {}, {}};
    // Each input's text is replaced by its control's name in angle brackets, so the expected text
    // also proves that each label is paired with the right field.
    const std::u32string text = designSummary(
        [](Quantity input) { return U"<" + fromUtf8(controlName(fieldOf(input))) + U">"; },
        [&](Quantity result) -> const ResultSlot & { return results.at(fieldOf(result)); });
    // Compared whole, so order, units, blank lines and the final newline all count. Notes follow
    // their result, indented by two spaces, with warnings before derived lines.
    EXPECT_EQ(toUtf8(text),
              std::string(identity::kAppTitle) + " " + identity::kVersion + "\n"
              "\n"
              "Расчет преобразователя\n"
              "Максимальное входное напряжение: <Edit4> В\n"
              "Выходное напряжение: <Edit7> В\n"
              "Максимальный выходной ток: <Edit2> А\n"
              "LIR (20-50 % от Iout_max) %: <Edit8>\n"
              "Частота преобразования: <Edit9> кГц\n"
              "Пульсации напряжения на выходе: <Edit1> мВ\n"
              "Индуктивность дросселя - L, мкГн: 222,222\n"
              "  Внимание: первое\n"
              "  Ряд E12: 220 мкГн\n"
              "  второе\n"
              "Емкость конденсатора - C, мкФ: 75,000 (устарело)\n"
              "Пиковый ток через дроссель - Ipeak, А: 7 (введено вручную)\n"
              "Ток пульсаций дросселя - Iripple, A: 1,000\n"
              "Коэффициент заполнения - D: 1,000\n"
              "\n"
              "Расчет индуктивности\n"
              "D1, мм: <Edit3>\n"
              "D2, мм: <Edit12>\n"
              "h, мм: <Edit14>\n"
              "μ — относительная магнитная проницаемость: <Edit18>\n"
              "L, мкГн: <Edit15>\n"
              "I, А: <Edit16>\n"
              "N: — (устарело)\n"
              "B, Тл: 1,000\n");
}

// ---- Through the flow -------------------------------------------------------

TEST(CarryOverFlow, CarriesLAndIpeakWholeThenCalculatesTheRing)
{
    // Repeated with comma and point, since the carried texts must be written with the separator
    // the ring's fields are then read with.
    for (char32_t sep : {U',', U'.'}) {
        const std::string s = toUtf8(std::u32string(1, sep));
        FakeWindow window(sep);
        MainFormFlow flow(window, window);
        EXPECT_FALSE(flow.carryOverState().enabled) << "before any calculation";
        flow.firstShow(sep);
        ASSERT_EQ(window.carryOvers.size(), 1u) << "told once, when it changed";
        EXPECT_TRUE(window.carryOvers.back().enabled);
        ASSERT_EQ(window.texts.at(Control::Edit19), "8" + s + "853");

        EXPECT_TRUE(flow.carryOver(sep));
        // Exactly two writes, L before I; the ring's dimensions and permeability are left alone.
        EXPECT_EQ(window.inputWrites, (std::vector<Control>{Control::Edit15, Control::Edit16}));
        EXPECT_EQ(window.texts.at(Control::Edit15), "222" + s + "222");
        EXPECT_EQ(window.texts.at(Control::Edit16), "6" + s + "900");
        // N grows with the square root of L. The ring started at 220 мкГн with 8,853 turns, and
        // 8.853 × √(222.222 / 220) gives 8,898, which shows the ring was recalculated from the
        // carried L.
        EXPECT_EQ(window.texts.at(Control::Edit19), "8" + s + "898");
        EXPECT_EQ(window.texts.at(Control::Edit17), "2" + s + "228");
        EXPECT_EQ(flow.view(Control::Edit19).state, ResultState::Current);
        EXPECT_EQ(flow.view(Control::Edit17).state, ResultState::Current);
        EXPECT_TRUE(window.reports.empty());
        EXPECT_EQ(window.carryOvers.size(), 1u) << "the ring's calculation leaves the button as it is";
    }
}

// Plays a chain of edits and calculations on one window and counts how often the flow tells it a
// new button state. The steps build on each other, so moving one changes what the later ones
// expect.
TEST(CarryOverFlow, TheButtonFollowsTheConvertersResults)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // step | enabled after it | how many changes of the state it told (an
    // input typed makes both results stale; a calculation then says more)
    struct Step {
        const char *name;
        std::function<void()> run;
        bool enabled;
        // Zero means the state came out equal to the last one told, so nothing was sent. Once both
        // results are stale, typing another valid input adds nothing new.
        std::size_t told;
    };
    const Step steps[] = {
        {"an input typed", [&] { window.texts[Control::Edit2] = "7"; flow.inputEdited(Control::Edit2); }, false, 1},
        {"another input typed", [&] { window.type(flow, Control::Edit4, "24,0"); }, false, 0},
        {"the ring's inputs change nothing", [&] { window.type(flow, Control::Edit3, "30"); }, false, 0},
        {"calculated again", [&] { flow.calculateConverter(U','); }, true, 1},
        {"a ring's input typed", [&] { window.type(flow, Control::Edit15, "100"); }, true, 0},
        {"L typed over", [&] { window.texts[Control::Edit5] = "100"; flow.resultEdited(Control::Edit5); }, false, 1},
        {"calculated", [&] { flow.calculateConverter(U','); }, true, 1},
        {"another result typed over", [&] { window.typeOver(flow, Control::Edit6, "1"); }, true, 0},
        {"Vout above Vin",
         [&] { window.texts[Control::Edit7] = "30"; flow.inputEdited(Control::Edit7); flow.calculateConverter(U','); },
         false, 2},
        {"a failed calculation writes neither",
         [&] { window.texts[Control::Edit7] = "12"; window.texts[Control::Edit9] = "x";
               // Both texts are changed before the single inputEdited, so the state told then
               // already reports that the frequency is no number. The calculation that follows
               // fails without changing that state, hence one notification and not two.
               flow.inputEdited(Control::Edit7); flow.calculateConverter(U','); },
         false, 1},
    };
    for (const Step &step : steps) {
        // Taken before the step runs, since the list keeps growing over the whole test and a step
        // is judged by its own additions.
        const std::size_t before = window.carryOvers.size();
        step.run();
        EXPECT_EQ(flow.carryOverState().enabled, step.enabled) << step.name;
        EXPECT_EQ(window.carryOvers.size(), before + step.told) << step.name;
        if (!window.carryOvers.empty()) {
            EXPECT_EQ(window.carryOvers.back(), flow.carryOverState()) << step.name;
        }
        EXPECT_EQ(flow.carryOverState().reason.empty(), step.enabled) << step.name;
    }
}

// Follows the tooltip's wording through a session, checking its opening and its ending so that the
// lines between can vary with the fields at fault.
TEST(CarryOverFlow, TheTooltipFollowsTheConvertersFieldsAsTheyAreEdited)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    EXPECT_EQ(toUtf8(flow.carryOverState().toolTip),
              std::string("Результаты L и Ipeak не рассчитаны\n") + kCarryOverCalculate)
        << "before the first calculation";
    flow.firstShow(U',');
    // step | what the user does | the tooltip's first line and its last
    struct Step {
        const char *name;
        std::function<void()> act;
        const char *first;
        const char *last;
    };
    // The first step does nothing because firstShow has already calculated. The others depend on
    // the fields the steps before them left behind.
    const Step steps[] = {
        {"calculated", [] {}, "Перенести в расчет индуктивности L", "и рассчитать кольцо"},
        {"Vin cleared", [&] { window.type(flow, Control::Edit4, ""); },
         "Результаты L и Ipeak не пересчитаны для текущих данных", kCarryOverChangeInputs},
        {"and calculated: the box, the same words", [&] { flow.calculateConverter(U','); },
         "Результаты L и Ipeak не пересчитаны для текущих данных", kCarryOverChangeInputs},
        {"Vin 24, f 0 calculated", [&] {
             // With a frequency of 0 the calculation stops at L but still yields Ipeak, so the
             // tooltip speaks of L alone as out of date.
             window.type(flow, Control::Edit4, "24");
             window.type(flow, Control::Edit9, "0");
             flow.calculateConverter(U',');
         },
         "Результат L не пересчитан для текущих данных", kCarryOverChangeInputs},
        {"f 15, Vout 30 calculated", [&] {
             // Vout above Vin does not stop the calculation. Both results are computed but marked
             // invalid, which gives another first line than stale results do.
             window.type(flow, Control::Edit9, "15");
             window.type(flow, Control::Edit7, "30");
             flow.calculateConverter(U',');
         },
         "Результаты L и Ipeak недействительны: преобразователь с такими данными не работает",
         kCarryOverChangeInputs},
        {"Vout 12 typed", [&] { window.type(flow, Control::Edit7, "12"); },
         "Результаты L и Ipeak не пересчитаны для текущих данных", kCarryOverCalculate},
        {"calculated", [&] { flow.calculateConverter(U','); }, "Перенести", "кольцо"},
        {"L typed over", [&] { window.typeOver(flow, Control::Edit5, "1"); }, "Результат L введен вручную",
         kCarryOverCalculate},
    };
    for (const Step &step : steps) {
        step.act();
        const std::string tip = toUtf8(flow.carryOverState().toolTip);
        EXPECT_EQ(tip.substr(0, std::strlen(step.first)), step.first) << step.name << ": " << tip;
        // Compares the ending. The min keeps the start position from wrapping below zero when the
        // tooltip is shorter than the expected ending, so that case is an ordinary mismatch and
        // not an exception. Lengths are in bytes on both sides, which suits UTF-8.
        EXPECT_EQ(tip.substr(tip.size() - std::min(tip.size(), std::strlen(step.last))), step.last)
            << step.name << ": " << tip;
        EXPECT_EQ(window.carryOvers.back(), flow.carryOverState()) << step.name;
    }
    // Two of the calculations were refused and raised a report. Vout above Vin raised none, as its
    // results are only marked invalid.
    EXPECT_EQ(window.reports.size(), 2u) << "Vin empty, f 0";
    // Entry 0 comes from firstShow and entry 1 from clearing Vin, so the field is named as soon as
    // it is edited, before any calculation.
    EXPECT_NE(toUtf8(window.carryOvers[1].toolTip).find("В поле «Максимальное входное напряжение» не число"),
              std::string::npos);
}

// Tries the button both by direct call and by click, first while nothing is calculated and then
// after firstShow.
TEST(CarryOverFlow, DisabledItWritesNothingAndTheClickGoesThroughTheTable)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    EXPECT_FALSE(flow.carryOver(U','));
    // The click takes a callback for opening the About window; this one fails the test if the
    // button is routed to the wrong handler.
    flow.click(Control::BtnCarryOver, U',', [] { FAIL() << "no About window"; });
    EXPECT_TRUE(window.inputWrites.empty());
    EXPECT_EQ(window.texts.at(Control::Edit15), "220");

    flow.firstShow(U',');
    flow.click(Control::BtnCarryOver, U',', [] { FAIL() << "no About window"; });
    EXPECT_EQ(window.texts.at(Control::Edit15), "222,222");
    EXPECT_EQ(window.texts.at(Control::Edit19), "8,898");
}

// Compares two windows in the same faulty state, one using the button and one with the same values
// entered by hand followed by the ring's own calculation.
TEST(CarryOverFlow, TheRingFailsAsItsOwnButtonWouldWithTheCarriedInputsInPlace)
{
    // The carried values stand, and the ring's error box is its button's.
    FakeWindow carried(U','), byHand(U',');
    MainFormFlow carriedFlow(carried, carried), byHandFlow(byHand, byHand);
    for (FakeWindow *w : {&carried, &byHand})
        w->texts[Control::Edit12] = "40";  // D2 above D1
    carriedFlow.firstShow(U',');
    byHandFlow.firstShow(U',');
    // Both windows must start out alike, otherwise the comparison after the carry-over would prove
    // nothing.
    ASSERT_EQ(carried.reports, byHand.reports);
    EXPECT_FALSE(carriedFlow.carryOver(U','));
    byHand.texts[Control::Edit15] = "222,222";
    byHand.texts[Control::Edit16] = "6,900";
    byHandFlow.inputEdited(Control::Edit15);
    EXPECT_FALSE(byHandFlow.calculateToroid(U','));
    EXPECT_EQ(carried.reports, byHand.reports);
    EXPECT_EQ(carried.texts, byHand.texts);
    for (Control result : {Control::Edit19, Control::Edit17})
        EXPECT_EQ(carriedFlow.view(result), byHandFlow.view(result)) << controlName(result);
}

// Takes the summary from a live flow after one ring dimension was edited, so the converter's
// results are current while the ring's are out of date.
TEST(DesignSummaryFlow, TellsTheWindowsTextsAndTheChecksLines)
{
    for (char32_t sep : {U',', U'.'}) {
        const std::string s = toUtf8(std::u32string(1, sep));
        FakeWindow window(sep);
        MainFormFlow flow(window, window);
        flow.firstShow(sep);
        window.texts[Control::Edit3] = "30";
        flow.inputEdited(Control::Edit3);
        const std::string text = toUtf8(flow.designSummary());
        EXPECT_NE(text.find("\nИндуктивность дросселя - L, мкГн: 222" + s + "222\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nD1, мм: 30\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nh, мм: 14" + s + "5\n"), std::string::npos) << text;
        // 8,853 is the N from before D1 was changed; it stays in the text but is marked as out of
        // date.
        EXPECT_NE(text.find("\nN: 8" + s + "853 (устарело)\n"), std::string::npos) << text;
        // The converter's notes as the flow tells them, each on a line of its own.
        for (Control result : {Control::Edit5, Control::Edit6, Control::Edit13, Control::Edit11}) {
            // The expected lines come from the flow's own notes, so their wording can change
            // without touching this test.
            const ResultNotes &notes = flow.result(result).notes;
            for (const auto *lines : {&notes.warnings, &notes.derived})
                for (const std::u32string &line : *lines)
                    EXPECT_NE(text.find("\n  " + toUtf8(line) + "\n"), std::string::npos) << toUtf8(line);
        }
        // Without this the loop above would also pass if there were no notes to look for.
        EXPECT_FALSE(flow.result(Control::Edit5).notes.empty()) << "L has something to say";
        // The ring is stale: its B's notes are gone with it.
        EXPECT_EQ(text.find("Внимание", text.find("Расчет индуктивности")), std::string::npos) << text;
    }
}

// A number typed into a result field is listed as the user's, and it blocks the carry-over until
// the converter is calculated again.
TEST(DesignSummaryFlow, AResultTypedOverIsTheUsersAndTheButtonSaysSo)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    window.texts[Control::Edit10] = "7";
    flow.resultEdited(Control::Edit10);
    const std::string text = toUtf8(flow.designSummary());
    EXPECT_NE(text.find("\nПиковый ток через дроссель - Ipeak, А: 7 (введено вручную)\nТок пульсаций"),
              std::string::npos)
        << text;
    EXPECT_EQ(toUtf8(flow.carryOverState().reason),
              "Результат Ipeak введен вручную\nНажмите «Рассчитать» в расчете преобразователя");
    // An input edited after: still the user's number, and L is stale besides.
    window.type(flow, Control::Edit2, "7");
    // Editing an input makes calculated results stale, but a typed-over one keeps its state,
    // because it never came from those inputs.
    EXPECT_NE(toUtf8(flow.designSummary()).find(": 7 (введено вручную)\n"), std::string::npos);
    // Two different causes give two lines, but both are cured by calculating, so that remedy
    // appears once.
    EXPECT_EQ(toUtf8(flow.carryOverState().reason),
              "Результат L не пересчитан для текущих данных\nРезультат Ipeak введен вручную\n"
              "Нажмите «Рассчитать» в расчете преобразователя");
}

}  // namespace
