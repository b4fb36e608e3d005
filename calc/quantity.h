#pragma once

#include <cstddef>
#include <cstdint>

namespace voltrane {

// Every quantity a calculation reads or writes, once. The core knows its
// inputs and results only by these; which field of a window shows which is
// the form layer's business (its control table maps each quantity to one
// field). Each group's rows stand in the order the window shows its inputs:
// where words list several inputs, they follow this order.
//
// X(name, role, symbol, siUnit, inputs)
//  - role: Input (the user types it) or Result (a calculation delivers it);
//  - symbol: how notes and summaries name it (UTF-8);
//  - siUnit: the unit of its exact value, as the design checks see it (the
//    field's own unit is in the comment); empty for a plain number;
//  - inputs: for a result, the inputs it is computed from (Q(x) | Q(y)…);
//    0 for an input.
#define VOLTRANE_QUANTITIES(X)                                                                              \
    /* Step-down converter */                                                                               \
    X(VinMax, Input, "Vin", "В", 0)                /* field V: maximum input voltage */                   \
    X(Vout, Input, "Vout", "В", 0)                 /* field V: output voltage */                          \
    X(IoutMax, Input, "Iout", "А", 0)              /* field A: maximum output current */                  \
    X(Lir, Input, "LIR", "", 0)                    /* field %: ripple-current ratio of Iout */            \
    X(Frequency, Input, "f", "Гц", 0)              /* field kHz: switching frequency */                   \
    X(Ripple, Input, "ΔV", "В", 0)                 /* field mV: permitted output ripple */                \
    X(Iripple, Result, "Iripple", "А", Q(IoutMax) | Q(Lir))                          /* field A */        \
    X(Ipeak, Result, "Ipeak", "А", Q(IoutMax) | Q(Lir))                              /* field A */        \
    X(DutyCycle, Result, "D", "", Q(VinMax) | Q(Vout))                               /* a fraction */     \
    X(Inductance, Result, "L", "Гн",                                                                        \
      Q(VinMax) | Q(Vout) | Q(IoutMax) | Q(Lir) | Q(Frequency))                      /* field µH */       \
    X(Capacitance, Result, "C", "Ф",                                                                        \
      Q(VinMax) | Q(Vout) | Q(IoutMax) | Q(Lir) | Q(Frequency) | Q(Ripple))          /* field µF */       \
    /* Toroidal inductor */                                                                                 \
    X(OuterDiameter, Input, "D1", "м", 0)          /* field mm */                                         \
    X(InnerDiameter, Input, "D2", "м", 0)          /* field mm */                                         \
    X(CoreHeight, Input, "h", "м", 0)              /* field mm */                                         \
    X(Permeability, Input, "μ", "", 0)             /* relative permeability */                            \
    X(WantedInductance, Input, "L", "Гн", 0)       /* field µH */                                         \
    X(Current, Input, "I", "А", 0)                 /* field A */                                          \
    X(Turns, Result, "N", "",                                                                               \
      Q(OuterDiameter) | Q(InnerDiameter) | Q(CoreHeight) | Q(Permeability) | Q(WantedInductance))          \
                                                                                     /* not rounded */    \
    X(FluxDensity, Result, "B", "Тл",                                                                       \
      Q(OuterDiameter) | Q(InnerDiameter) | Q(CoreHeight) | Q(Permeability) | Q(WantedInductance) |         \
          Q(Current))                                                                /* field T */

enum class Quantity {
#define VOLTRANE_QUANTITY_ENUMERATOR(name, ...) name,
    VOLTRANE_QUANTITIES(VOLTRANE_QUANTITY_ENUMERATOR)
#undef VOLTRANE_QUANTITY_ENUMERATOR
};

enum class QuantityRole { Input, Result };

// A set of quantities, one bit each.
using QuantitySet = std::uint32_t;
constexpr QuantitySet bitOf(Quantity quantity) { return QuantitySet{1} << static_cast<unsigned>(quantity); }

struct QuantityRow {
    QuantityRole role;
    const char *symbol;  // UTF-8
    const char *siUnit;  // UTF-8, empty for a plain number
    QuantitySet inputs;  // a result's inputs; empty for an input
};

inline constexpr QuantityRow kQuantities[] = {
#define Q(name) bitOf(Quantity::name)
#define VOLTRANE_QUANTITY_ROW(name, role, symbol, siUnit, inputs) {QuantityRole::role, symbol, siUnit, inputs},
    VOLTRANE_QUANTITIES(VOLTRANE_QUANTITY_ROW)
#undef VOLTRANE_QUANTITY_ROW
#undef Q
};

inline constexpr std::size_t kQuantityCount = sizeof kQuantities / sizeof kQuantities[0];
static_assert(kQuantityCount <= 32, "QuantitySet holds a bit per quantity");

constexpr const QuantityRow &quantityRow(Quantity quantity) { return kQuantities[static_cast<std::size_t>(quantity)]; }

// Whether the user gives a quantity, rather than a calculation delivering it.
constexpr bool isInput(Quantity quantity) { return quantityRow(quantity).role == QuantityRole::Input; }

// How words name a quantity («Vin», «μ», «B») and the SI unit of its exact
// value («В», «Тл»; empty for D, LIR, μ and N).
constexpr const char *symbolOf(Quantity quantity) { return quantityRow(quantity).symbol; }
constexpr const char *siUnitOf(Quantity quantity) { return quantityRow(quantity).siUnit; }

// Whether a result is computed from an input.
constexpr bool dependsOn(Quantity result, Quantity input)
{
    return (quantityRow(result).inputs & bitOf(input)) != 0;
}

}  // namespace voltrane
