#include "calc/catalogue.h"

#include "calc/compare.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace voltrane {

namespace {

// kLossFits, kMaterials, kRings and kWires, generated from data/catalogue/
// by calc/generate_catalogue.py when the program is built.
#include "calc/catalogue_tables.inc"

constexpr Catalogue kCatalogue{kRings, std::size(kRings), kMaterials, std::size(kMaterials),
                               kWires, std::size(kWires)};

}  // namespace

const Catalogue &catalogue() { return kCatalogue; }

const Ring *findRing(const char *partNumber)
{
    if (!partNumber)
        return nullptr;
    for (const Ring &ring : kRings)
        if (std::strcmp(ring.partNumber, partNumber) == 0)
            return &ring;
    return nullptr;
}

const Wire *wireAtOrAbove(double copperDiameter)
{
    const double wanted = roundedForCompare(copperDiameter);
    for (const Wire &wire : kWires)
        if (wire.copper >= wanted)
            return &wire;
    return nullptr;  // past the thickest, or NaN
}

}  // namespace voltrane
