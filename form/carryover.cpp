#include "form/carryover.h"

#include "calc/text.h"
#include "form/mainformtable.h"

#include <algorithm>
#include <optional>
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

// What helps: a calculation for the first three causes, other inputs for the last.
constexpr char kCalculateAgain[] = "Нажмите «Рассчитать» в расчете преобразователя";
constexpr char kChangeInputs[] = "Исправьте данные преобразователя";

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

}  // namespace

CarryOverState carryOverState(const std::function<const ResultSlot &(Quantity result)> &result)
{
    std::u32string reason;
    bool calculate = false;
    bool change = false;
    for (const CauseWords &words : kCauseWords) {
        std::vector<const char *> symbols;
        for (std::size_t i = 0; i < kCarried.size(); ++i)
            if (causeOf(result(kCarried[i].from), kCarried[i].to) == words.cause)
                symbols.push_back(symbolOf(kCarried[i].from));
        if (symbols.empty())
            continue;
        std::string line = symbols.size() == 1 ? "Результат " : "Результаты ";
        for (std::size_t i = 0; i < symbols.size(); ++i)
            line += std::string(i == 0 ? "" : i + 1 == symbols.size() ? " и " : ", ") + symbols[i];
        line += std::string(" ") + (symbols.size() == 1 ? words.one : words.many);
        if (!reason.empty())
            reason += U'\n';
        reason += fromUtf8(line);
        (words.cause == Cause::Invalid || words.cause == Cause::NotAboveZero ? change : calculate) = true;
    }
    const std::u32string does = fromUtf8(accessibleDescription(Control::BtnCarryOver));
    if (reason.empty())
        return {true, {}, does};
    if (calculate)
        reason += U'\n' + fromUtf8(kCalculateAgain);
    if (change)
        reason += U'\n' + fromUtf8(kChangeInputs);
    return {false, reason, does + U'\n' + reason};
}

}  // namespace voltrane::form
