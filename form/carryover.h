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

// Whether the button is enabled, and the tooltip a disabled one shows: a
// line per cause, naming the results it holds for, then what to do.
struct CarryOverState {
    bool enabled = false;
    std::u32string reason;       // empty while enabled
    std::u32string description;  // what assistive technology says of it: what it does, then the reason

    bool operator==(const CarryOverState &other) const
    {
        return enabled == other.enabled && reason == other.reason && description == other.description;
    }
    bool operator!=(const CarryOverState &other) const { return !(*this == other); }
};

// The state for the converter's results as the flow holds them (by the
// quantities of kCarried's `from`). Besides a result that does not hold, one
// whose exact value is not above zero is not carried where the input it
// goes to must be positive (the quantity table's domain): no ring is wound
// for it.
CarryOverState carryOverState(const std::function<const ResultSlot &(Quantity result)> &result);

}  // namespace voltrane::form
