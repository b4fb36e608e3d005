#include "form/carryover.h"

#include "calc/calcerror.h"
#include "calc/fieldnumber.h"
#include "calc/text.h"
#include "form/groups.h"
#include "form/mainformtable.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace voltrane::form {

namespace {

// Why a result cannot be carried, in the order the tooltip tells them.
enum class Cause { Empty, Stale, TypedOver, Invalid, NotAboveZero };

struct CauseWords {
    Cause cause;
    const char *one;   // «Результат L …» — what follows the symbol for one result
    const char *many;  // «Результаты L и Ipeak …»
};

const CauseWords kCauseWords[] = {
    {Cause::Empty, "не рассчитан", "не рассчитаны"},
    {Cause::Stale, "не пересчитан для текущих данных", "не пересчитаны для текущих данных"},
    {Cause::TypedOver, "введен вручную", "введены вручную"},
    {Cause::Invalid, "недействителен: преобразователь с такими данными не работает",
     "недействительны: преобразователь с такими данными не работает"},
    {Cause::NotAboveZero, "не больше нуля", "не больше нуля"},
};

// The causes a calculation mends, and those only other inputs mend.
bool mendedByCalculating(Cause cause) { return cause == Cause::Empty || cause == Cause::Stale || cause == Cause::TypedOver; }

// What the converter's inputs say: the output not below the input (the
// checks' finding), the inputs that are no number, those not above zero.
constexpr char kOutputNotBelowInput[] =
    "Выходное напряжение не меньше максимального входного: понижающий преобразователь так не работает";

bool blank(const std::u32string &text)
{
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c == U' ' || c == U'\t'; });
}

std::optional<Cause> causeOf(const ResultSlot &result, Quantity to)
{
    if (result.state == ResultState::TypedOver)
        return Cause::TypedOver;
    if (blank(result.text))
        return Cause::Empty;
    if (result.state == ResultState::Stale)
        return Cause::Stale;
    if (result.notes.invalid)
        return Cause::Invalid;
    if (mustBePositive(to) && !(result.value && *result.value > 0))
        return Cause::NotAboveZero;
    return std::nullopt;
}

// «A», «A и B», «A, B и C».
std::string listed(const std::vector<std::string> &items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += std::string(i == 0 ? "" : i + 1 == items.size() ? " и " : ", ") + items[i];
    return out;
}

// How the window names an input: its label's caption, quoted.
std::string quotedLabel(Quantity input)
{
    const Control label = labelOf(fieldOf(input));
    return std::string("«") + (label == Control::None ? controlName(fieldOf(input)) : controlRow(label).text) + "»";
}

// Whether a converter input would be carried into L or Ipeak.
bool feedsTheCarried(Quantity input)
{
    return std::any_of(kCarried.begin(), kCarried.end(), [&](const Carried &c) { return dependsOn(c.from, input); });
}

// What it carries where, while enabled.
std::u32string whatItCarries(const std::function<const ResultSlot &(Quantity result)> &result)
{
    constexpr char kNoBreak[] = "\u00A0";
    std::vector<std::string> values, fields;
    for (const Carried &c : kCarried) {
        const std::string unit = fieldUnitOf(c.from);
        values.push_back(std::string(symbolOf(c.from)) + kNoBreak + "=" + kNoBreak + toUtf8(result(c.from).text) +
                         (unit.empty() ? "" : kNoBreak + unit));
        fields.push_back(quotedLabel(c.to));
    }
    return fromUtf8("Перенести в расчет индуктивности " + listed(values) + " (в поля " + listed(fields) +
                    ") и рассчитать кольцо");
}

}  // namespace

CarryOverState carryOverState(const std::function<const ResultSlot &(Quantity result)> &result,
                              const std::function<std::u32string(Quantity input)> &inputText, char32_t separator)
{
    std::vector<std::string> lines;
    bool calculate = false;
    bool change = false;
    bool outputNotBelowInput = false;
    std::vector<Quantity> notAboveZero;
    const auto notAboveZeroToo = [&](Quantity input) {
        if (std::find(notAboveZero.begin(), notAboveZero.end(), input) == notAboveZero.end())
            notAboveZero.push_back(input);
    };
    for (const CauseWords &words : kCauseWords) {
        std::vector<std::string> symbols;
        for (const Carried &c : kCarried) {
            if (causeOf(result(c.from), c.to) != words.cause)
                continue;
            symbols.push_back(symbolOf(c.from));
            for (const Finding &f : result(c.from).notes.invalidating) {
                if (f.check == Check::OutputNotBelowInput)
                    outputNotBelowInput = true;
                else if (f.check == Check::NonPositiveInput)
                    notAboveZeroToo(f.input);
            }
        }
        if (symbols.empty())
            continue;
        lines.push_back((symbols.size() == 1 ? "Результат " : "Результаты ") + listed(symbols) + " " +
                        (symbols.size() == 1 ? words.one : words.many));
        (mendedByCalculating(words.cause) ? calculate : change) = true;
    }
    const std::u32string does = fromUtf8(accessibleDescription(Control::BtnCarryOver));
    if (lines.empty())
        return {true, whatItCarries(result), {}, does};

    // The converter's inputs as they stand, in the window's order: those a
    // calculation stops at, and those that make what it gives invalid.
    std::vector<Quantity> noNumber;
    if (inputText) {
        for (Quantity input : groupRow(*groupOf(kCarried.front().from)).inputs) {
            try {
                const double value = ParseFieldNumber(inputText(input), separator);
                if (mustBePositive(input) && feedsTheCarried(input) && !(value > 0))
                    notAboveZeroToo(input);
            } catch (const CalcError &e) {
                if (e.kind() == CalcError::Kind::InvalidNumber)
                    noNumber.push_back(input);
            }
        }
    }
    // In the quantity table's order, the window's (the group reads its own).
    std::sort(noNumber.begin(), noNumber.end());
    std::sort(notAboveZero.begin(), notAboveZero.end());
    const auto names = [](const std::vector<Quantity> &inputs) {
        std::vector<std::string> out;
        for (Quantity input : inputs)
            out.push_back(quotedLabel(input));
        return listed(out);
    };
    const bool inputsInTheWay = outputNotBelowInput || !notAboveZero.empty() || !noNumber.empty();
    if (outputNotBelowInput)
        lines.push_back(kOutputNotBelowInput);
    if (!noNumber.empty())
        lines.push_back((noNumber.size() == 1 ? "В поле " : "В полях ") + names(noNumber) +
                        (noNumber.size() == 1 ? " не число" : " не числа"));
    if (!notAboveZero.empty())
        lines.push_back((notAboveZero.size() == 1 ? "Должно быть больше нуля: " : "Должны быть больше нуля: ") +
                        names(notAboveZero));
    // A calculation cannot get past the inputs in the way: they come first.
    if (calculate && !inputsInTheWay)
        lines.push_back(kCarryOverCalculate);
    if (change || inputsInTheWay)
        lines.push_back(kCarryOverChangeInputs);
    std::string reason;
    for (const std::string &line : lines)
        reason += (reason.empty() ? "" : "\n") + line;
    const std::u32string text = fromUtf8(reason);
    return {false, text, text, does + U'\n' + text};
}

}  // namespace voltrane::form
