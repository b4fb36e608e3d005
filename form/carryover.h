#pragma once

#include "calc/quantity.h"
#include "form/resultview.h"

#include <array>
#include <string>

// Carrying the converter into the ring: the inductance group's L and I
// fields take the converter's L and Ipeak result texts, whole, and the ring
// is calculated as its own button calculates it. The button that does it is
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

// One carried result as the window holds it.
struct CarriedResult {
    std::u32string text;
    ResultState state = ResultState::Stale;
    bool invalid = false;  // its notes say the design cannot work (ResultNotes::invalid)
};

// Whether the button is enabled, and the tooltip a disabled one shows: a
// line per cause, naming the results it holds for, then what to do.
struct CarryOverState {
    bool enabled = false;
    std::u32string reason;  // empty while enabled

    bool operator==(const CarryOverState &other) const
    {
        return enabled == other.enabled && reason == other.reason;
    }
    bool operator!=(const CarryOverState &other) const { return !(*this == other); }
};

// The state for the converter's results, in kCarried's order, their texts
// written with `separator`. Besides a result that does not hold, a value
// not above zero is not carried: no ring is wound for it.
CarryOverState carryOverState(const std::array<CarriedResult, kCarried.size()> &results, char32_t separator);

}  // namespace voltrane::form
