#pragma once

#include <cstddef>

// The stock ring cores, their materials and the enamelled round copper wire,
// compiled into the program from the tables in data/ (a build step turns
// them into constant arrays: nothing is read at run time). Lengths are in
// metres, flux densities in teslas, frequencies in hertz, field strengths in
// A/m; a figure the source does not give is absent (has… false). Texts are
// UTF-8 as the tables spell them («Kool Mµ 60» with U+00B5).
namespace voltrane {

// What a material is made of, as the tables name it: a ferrite, or one of
// the powder kinds (whose permeability falls gradually with the DC field).
enum class MaterialKind { Ferrite, Mpp, Sendust, HighFlux, IronPowder, OtherPowder };

constexpr bool isPowder(MaterialKind kind) { return kind != MaterialKind::Ferrite; }

// One core-loss fit over its frequency range, sinusoidal flux:
//   P_v [W/m³] = k · f^alpha · B_peak^beta · (ct0 − ct1·T + ct2·T²)
// the bracket only where hasTemperature; fmin ≤ f < fmax, an absent limit
// open on its side.
struct LossFit {
    bool hasMin = false;
    double fmin = 0;  // Hz
    bool hasMax = false;
    double fmax = 0;  // Hz
    double k = 0, alpha = 0, beta = 0;
    bool hasTemperature = false;
    double ct0 = 0, ct1 = 0, ct2 = 0;
};

struct Material {
    const char *maker;
    const char *name;
    MaterialKind kind;
    double muI;             // initial relative permeability at 25 °C
    const char *muIText;    // as the table writes it («60», «2308.5»)
    bool hasBsat25 = false;
    double bsat25 = 0;      // T
    double bsat100 = 0;     // T, every material has it
    double curie = 0;       // °C
    // DC bias, powders only: μ(H)/μi = 1 / (biasA + biasB · |H|^biasC), H in A/m.
    bool hasBias = false;
    double biasA = 0, biasB = 0, biasC = 0;
    // Every loss fit of the material, in frequency order (loss_ranges.tsv).
    const LossFit *fits = nullptr;
    std::size_t fitCount = 0;
};

// How the table gives a ring's size.
enum class DimsBasis {
    Nominal,         // the maker's nominal core size, no coating data
    BareCoated,      // the bare core, and the maker's after-finish limits
    CoatedEnvelope,  // mostly the after-finish limits: no bare core known
};

struct Ring {
    const char *maker;
    const char *partNumber;
    const Material *material;
    // The size as the table gives it (the bare core for BareCoated), in metres,
    // and the same in millimetres as the table writes it («39.88»).
    double d1, d2, h;
    const char *d1Text, *d2Text, *hText;
    // After-finish limits (BareCoated only): maximum OD, minimum ID, maximum height.
    bool hasCoated = false;
    double coatedD1 = 0, coatedD2 = 0, coatedH = 0;
    const char *coating;  // «epoxy», «parylene» or empty
    DimsBasis basis;
};

// Enamelled round copper winding wire (IEC 60317): the nominal copper
// diameter and the grade-1 overall diameter (a maximum up to 0,5 mm, the
// data's nominal above), in metres.
struct Wire {
    double copper;
    double overallGrade1;
};

// The tables, in their files' order (rings by outer diameter, then material).
struct Catalogue {
    const Ring *rings;
    std::size_t ringCount;
    const Material *materials;
    std::size_t materialCount;
    const Wire *wires;  // by copper diameter, ascending
    std::size_t wireCount;
};

const Catalogue &catalogue();

// The ring of a part number (as the table writes it, exactly), or null.
const Ring *findRing(const char *partNumber);

// The thinnest wire of the table whose copper diameter is at or above a
// diameter (compared at kCompareDigits), or null past the thickest.
const Wire *wireAtOrAbove(double copperDiameter);

}  // namespace voltrane
