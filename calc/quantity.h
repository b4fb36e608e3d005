#pragma once

#include <cstddef>

namespace voltrane {

// Every quantity a calculation reads or writes. The core knows its inputs
// and results only by these; which field of a window shows which is the form
// layer's business (its control table maps each quantity to one field).
//
// X(name, role): role is Input (the user types it) or Result (a calculation
// delivers it). The comments give the unit of the field's text.
#define VOLTRANE_QUANTITIES(X)                                          \
    /* Step-down converter */                                           \
    X(VinMax, Input)            /* V, maximum input voltage */          \
    X(Vout, Input)              /* V, output voltage */                 \
    X(IoutMax, Input)           /* A, maximum output current */         \
    X(Lir, Input)               /* %, ripple-current ratio of Iout */   \
    X(Frequency, Input)         /* kHz, switching frequency */          \
    X(Ripple, Input)            /* mV, permitted output ripple */       \
    X(Iripple, Result)          /* A */                                 \
    X(Ipeak, Result)            /* A */                                 \
    X(DutyCycle, Result)        /* a fraction */                        \
    X(Inductance, Result)       /* µH */                                \
    X(Capacitance, Result)      /* µF */                                \
    /* Toroidal inductor */                                             \
    X(OuterDiameter, Input)     /* mm, D1 */                            \
    X(InnerDiameter, Input)     /* mm, D2 */                            \
    X(CoreHeight, Input)        /* mm, h */                             \
    X(Permeability, Input)      /* relative µ */                        \
    X(WantedInductance, Input)  /* µH */                                \
    X(Current, Input)           /* A */                                 \
    X(Turns, Result)            /* N, not rounded */                    \
    X(FluxDensity, Result)      /* T */

enum class Quantity {
#define VOLTRANE_QUANTITY_ENUMERATOR(name, role) name,
    VOLTRANE_QUANTITIES(VOLTRANE_QUANTITY_ENUMERATOR)
#undef VOLTRANE_QUANTITY_ENUMERATOR
};

enum class QuantityRole { Input, Result };

inline constexpr QuantityRole kQuantityRoles[] = {
#define VOLTRANE_QUANTITY_ROLE(name, role) QuantityRole::role,
    VOLTRANE_QUANTITIES(VOLTRANE_QUANTITY_ROLE)
#undef VOLTRANE_QUANTITY_ROLE
};

inline constexpr std::size_t kQuantityCount = sizeof kQuantityRoles / sizeof kQuantityRoles[0];

// Whether the user gives a quantity, rather than a calculation delivering it.
constexpr bool isInput(Quantity quantity)
{
    return kQuantityRoles[static_cast<std::size_t>(quantity)] == QuantityRole::Input;
}

}  // namespace voltrane
