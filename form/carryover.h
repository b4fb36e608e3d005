#pragma once

#include "calc/quantity.h"
#include "form/resultslot.h"

#include <array>
#include <functional>
#include <string>

// Carrying the converter into the ring: the inductance group's L and I
// fields take the converter's L and Ipeak result texts, whole, as the
// calculation wrote them, and the ring is calculated as its own button
// calculates it. The button that does it is
// enabled only while both results hold for the converter's inputs as they
// stand; disabled, its tooltip says why. The rule lives here so that both
// windows follow it and it is tested without one.
namespace voltrane::form {

// Which result goes into which input, in the order they are written.
struct Carried {
    Quantity from;  // a converter result
    Quantity to;    // an inductance input
};
inline constexpr std::array<Carried, 2> kCarried{{
    {Quantity::Inductance, Quantity::WantedInductance},
    {Quantity::Ipeak, Quantity::Current},
}};

// Whether the button is enabled, and what its tooltip says: enabled, what
// it carries where («Перенести в расчет индуктивности L = 222,222 мкГн и
// Ipeak = 6,900 А (в поля «L, мкГн» и «I, А») и рассчитать кольцо»);
// disabled, why not in the user's words — a line per cause, naming the
// results it holds for and the converter's inputs that stand in the way —
// then what helps.
struct CarryOverState {
    bool enabled = false;
    std::u32string toolTip;      // what the button's tooltip says, enabled or not
    std::u32string reason;       // why it is disabled (the tooltip then); empty while enabled
    std::u32string description;  // what assistive technology says of it: what it does, then the reason

    bool operator==(const CarryOverState &other) const
    {
        return enabled == other.enabled && toolTip == other.toolTip && reason == other.reason &&
               description == other.description;
    }
    bool operator!=(const CarryOverState &other) const { return !(*this == other); }
};

// The lines that say what helps.
constexpr char kCarryOverCalculate[] = "Нажмите «Рассчитать» в расчете преобразователя";
constexpr char kCarryOverChangeInputs[] = "Исправьте данные преобразователя";

// The state for the converter's results as the flow holds them (by the
// quantities of kCarried's `from`). Besides a result that does not hold, one
// whose exact value is not above zero is not carried where the input it
// goes to must be positive (the quantity table's domain): no ring is wound
// for it. A result the checks found invalid says why (the output not below
// the input, which inputs are not above zero).
//
// `inputText`: the converter's inputs as their fields hold them now, read
// with `separator`. With them the reason names the inputs a calculation
// cannot get past — a text that is no number (the calculation would only
// show its error box), a value not above zero that L or Ipeak is computed
// from — and advises changing them rather than calculating. Without them
// (before the window's fields exist) those lines are left out.
CarryOverState carryOverState(const std::function<const ResultSlot &(Quantity result)> &result,
                              const std::function<std::u32string(Quantity input)> &inputText = {},
                              char32_t separator = U',');

}  // namespace voltrane::form
