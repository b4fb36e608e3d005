#pragma once

#include "calc/wide.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace voltrane {

// Every quantity a calculation reads or writes, once. The core knows its
// inputs and results only by these; which field of a window shows which is
// the form layer's business (its control table maps each quantity to one
// field). Each group's rows stand in the order the window shows its inputs:
// where words list several inputs, they follow this order.
//
// X(name, role, symbol, siUnit, fieldUnit, fieldExponent, domain, inputs)
//  - role: Input (the user types it) or Result (a calculation delivers it);
//  - symbol: how notes and summaries name it (UTF-8);
//  - siUnit: the unit of its exact value, as the design checks see it; empty
//    for a plain number;
//  - fieldUnit: the unit its field shows it in (UTF-8), as hints and
//    summaries name it; empty for a plain number;
//  - fieldExponent: the field shows the SI value times 10^fieldExponent (mV:
//    3, kHz: −3). A field's number is divided by that power of ten where the
//    exponent is positive and multiplied by 10^−exponent where it is
//    negative, a result the other way round, in the wide format: always one
//    exact operation, never a factor such as 1e-3, which no binary format
//    holds;
//  - domain: Positive where a value not above zero is meaningless (an input
//    then warns every result computed from it, a result has no derived
//    values), Any where every value means something;
//  - inputs: for a result, the inputs it is computed from (Q(x) | Q(y)…);
//    0 for an input.
#define VOLTRANE_QUANTITIES(X)                                                                                   \
    /* Step-down converter */                                                                                    \
    X(VinMax, Input, "Vin", "В", "В", 0, Positive, 0)             /* maximum input voltage */                  \
    X(Vout, Input, "Vout", "В", "В", 0, Positive, 0)              /* output voltage */                         \
    X(IoutMax, Input, "Iout", "А", "А", 0, Positive, 0)           /* maximum output current */                 \
    X(Lir, Input, "LIR", "", "%", 2, Positive, 0)                 /* ripple-current ratio of Iout */           \
    X(Frequency, Input, "f", "Гц", "кГц", -3, Positive, 0)        /* switching frequency */                    \
    X(Ripple, Input, "ΔV", "В", "мВ", 3, Positive, 0)             /* permitted output ripple */                \
    X(Iripple, Result, "Iripple", "А", "А", 0, Positive, Q(IoutMax) | Q(Lir))                                   \
    X(Ipeak, Result, "Ipeak", "А", "А", 0, Positive, Q(IoutMax) | Q(Lir))                                       \
    X(DutyCycle, Result, "D", "", "", 0, Positive, Q(VinMax) | Q(Vout))            /* a fraction */            \
    X(Inductance, Result, "L", "Гн", "мкГн", 6, Positive,                                                         \
      Q(VinMax) | Q(Vout) | Q(IoutMax) | Q(Lir) | Q(Frequency))                                                 \
    X(Capacitance, Result, "C", "Ф", "мкФ", 6, Positive,                                                          \
      Q(VinMax) | Q(Vout) | Q(IoutMax) | Q(Lir) | Q(Frequency) | Q(Ripple))                                     \
    /* Toroidal inductor */                                                                                      \
    X(OuterDiameter, Input, "D1", "м", "мм", 3, Positive, 0)                                                    \
    X(InnerDiameter, Input, "D2", "м", "мм", 3, Positive, 0)                                                    \
    X(CoreHeight, Input, "h", "м", "мм", 3, Positive, 0)                                                        \
    X(Permeability, Input, "μ", "", "", 0, Positive, 0)           /* relative permeability */                  \
    X(WantedInductance, Input, "L", "Гн", "мкГн", 6, Positive, 0)                                               \
    X(Current, Input, "I", "А", "А", 0, Positive, 0)                                                            \
    X(Turns, Result, "N", "", "", 0, Positive,                                                                  \
      Q(OuterDiameter) | Q(InnerDiameter) | Q(CoreHeight) | Q(Permeability) | Q(WantedInductance))             \
                                                                                  /* not rounded */             \
    X(FluxDensity, Result, "B", "Тл", "Тл", 0, Positive,                                                        \
      Q(OuterDiameter) | Q(InnerDiameter) | Q(CoreHeight) | Q(Permeability) | Q(WantedInductance) |            \
          Q(Current))

enum class Quantity {
#define VOLTRANE_QUANTITY_ENUMERATOR(name, ...) name,
    VOLTRANE_QUANTITIES(VOLTRANE_QUANTITY_ENUMERATOR)
#undef VOLTRANE_QUANTITY_ENUMERATOR
};

enum class QuantityRole { Input, Result };

// Which values of a quantity mean something (the table's domain column).
enum class QuantityDomain { Positive, Any };

// A set of quantities, one bit each.
using QuantitySet = std::uint32_t;
constexpr QuantitySet bitOf(Quantity quantity) { return QuantitySet{1} << static_cast<unsigned>(quantity); }

struct QuantityRow {
    const char *name;       // the enumerator's own name («VinMax»), for tests' and tools' listings
    QuantityRole role;
    const char *symbol;     // UTF-8
    const char *siUnit;     // UTF-8, empty for a plain number
    const char *fieldUnit;  // UTF-8, empty for a plain number
    int fieldExponent;      // the field shows the SI value × 10^fieldExponent
    QuantityDomain domain;
    QuantitySet inputs;     // a result's inputs; empty for an input
};

inline constexpr QuantityRow kQuantities[] = {
#define Q(name) bitOf(Quantity::name)
#define VOLTRANE_QUANTITY_ROW(name, role, symbol, siUnit, fieldUnit, fieldExponent, domain, inputs)           \
    {#name, QuantityRole::role, symbol, siUnit, fieldUnit, fieldExponent, QuantityDomain::domain, inputs},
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
// The unit its field shows it in («мкГн», «кГц», «%»; empty for D, μ and N).
constexpr const char *fieldUnitOf(Quantity quantity) { return quantityRow(quantity).fieldUnit; }
// The enumerator's name («VinMax», «FluxDensity»).
constexpr const char *nameOf(Quantity quantity) { return quantityRow(quantity).name; }

// Whether a value not above zero is meaningless for a quantity.
constexpr bool mustBePositive(Quantity quantity) { return quantityRow(quantity).domain == QuantityDomain::Positive; }

// Whether a result is computed from an input.
constexpr bool dependsOn(Quantity result, Quantity input)
{
    return (quantityRow(result).inputs & bitOf(input)) != 0;
}

// 10^exponent in the wide format, exactly (both formats hold the powers of
// ten up to 10^22 exactly; the table's are far below).
constexpr Wide exactPowerOfTen(int exponent)
{
    Wide power = 1;
    for (int k = 0; k < exponent; ++k)
        power *= 10;
    return power;
}
static_assert(exactPowerOfTen(6) == Wide(1000000), "an exact power of ten");

// A number in a quantity's field unit as its SI value, and back: the one
// exact operation of the table's fieldExponent, in the wide format, neither
// checked nor stored (the calculations check and store it as a step).
constexpr Wide toSiUnit(Quantity quantity, Wide inField)
{
    const int e = quantityRow(quantity).fieldExponent;
    return e > 0 ? inField / exactPowerOfTen(e) : e < 0 ? inField * exactPowerOfTen(-e) : inField;
}
constexpr Wide toFieldUnit(Quantity quantity, Wide inSi)
{
    const int e = quantityRow(quantity).fieldExponent;
    return e > 0 ? inSi * exactPowerOfTen(e) : e < 0 ? inSi / exactPowerOfTen(-e) : inSi;
}

// A list of quantities in a fixed order, over one of the constant arrays
// (calculation.h): what a calculation reads or delivers.
struct QuantityList {
    const Quantity *first = nullptr;
    std::size_t count = 0;

    constexpr const Quantity *begin() const { return first; }
    constexpr const Quantity *end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
    constexpr bool contains(Quantity quantity) const
    {
        for (Quantity q : *this)
            if (q == quantity)
                return true;
        return false;
    }
};

template <std::size_t N>
constexpr QuantityList listOf(const std::array<Quantity, N> &quantities)
{
    return {quantities.data(), N};
}

}  // namespace voltrane
