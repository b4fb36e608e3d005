// The compiled catalogue against the tables it is compiled from: every row of
// data/catalogue/*.tsv, read here as text, must be in the program as written.
#include "calc/catalogue.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace voltrane {
namespace {

using Row = std::map<std::string, std::string>;

// Returns the rows in file order, each keyed by the names in the header line, so columns may move
// but not be renamed: at() throws for an unknown name. An unreadable file gives a failure and no
// rows, and the callers' size checks then stop them.
std::vector<Row> readTable(const std::string &file)
{
    const std::string path = std::string(VOLTRANE_CATALOGUE_DIR) + "/" + file;
    // Binary mode leaves line ends as they are, so a carriage return would stay in the last field
    // of its line and in the last column's name.
    std::ifstream in(path, std::ios::binary);
    // EXPECT, since the ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    EXPECT_TRUE(in) << "cannot read " << path;
    const auto split = [](const std::string &line) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept: a line with two tabs in a row yields an empty text between them.
        // The tests rely on this, because an empty field means that the table gives no value.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The rest after the last tab, possibly empty, so n tabs always make n + 1 fields.
        fields.push_back(line.substr(start));
        return fields;
    };
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = split(line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line);
        EXPECT_EQ(fields.size(), header.size()) << file << ": " << line;
        Row row;
        // Bounded by both lengths: a short line leaves its missing columns out of the row, and a
        // long one loses the excess, after the count check above has reported it.
        for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k)
            row[header[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

// The nearest double to a decimal text, as the compiler reads a literal.
double number(const std::string &text)
{
    // from_chars leaves its target untouched on failure, so a bad text returns 0 along with the
    // reported failure.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requires the whole text to be consumed: "60x" would parse as 60 but leave end before the x.
    // An empty field fails too, so optional columns are tested for emptiness before they come
    // here.
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "«" << text << "»";
    return value;
}

// A length in mm as the nearest double in metres: «39.88» is 39.88e-3, not 39.88 / 1000.
double metres(const std::string &mm) { return number(mm + "e-3"); }

// Keys are the exact words of the table's kind column. The test checks that a word is present
// before looking it up, so a new kind is reported as a failure instead of an exception.
const std::map<std::string, MaterialKind> kKinds = {
    {"ferrite", MaterialKind::Ferrite},   {"MPP", MaterialKind::Mpp},
    {"sendust (Kool Mu-like)", MaterialKind::Sendust}, {"high flux", MaterialKind::HighFlux},
    {"iron powder", MaterialKind::IronPowder}, {"other powder", MaterialKind::OtherPowder},
};
const std::map<std::string, DimsBasis> kBases = {
    {"nominal", DimsBasis::Nominal},
    {"bare+coated", DimsBasis::BareCoated},
    {"coated-envelope", DimsBasis::CoatedEnvelope},
};

// Fixed totals, independent of the files: the other tests would still pass if a row vanished from
// both table and program. Adding or removing rows means changing these numbers.
TEST(Catalogue, HoldsEveryTableWhole)
{
    const Catalogue &c = catalogue();
    EXPECT_EQ(c.ringCount, 619u);
    EXPECT_EQ(c.materialCount, 66u);
    EXPECT_EQ(c.wireCount, 52u);
    std::size_t fits = 0;
    for (std::size_t k = 0; k < c.materialCount; ++k)
        fits += c.materials[k].fitCount;
    EXPECT_EQ(fits, 87u);
}

// Matches materials by position and their loss fits by maker and name, comparing numbers exactly
// because both sides are the nearest double to the same text.
TEST(Catalogue, MaterialsAndTheirLossFitsAreTheTables)
{
    const std::vector<Row> rows = readTable("materials.tsv");
    const std::vector<Row> ranges = readTable("loss_ranges.tsv");
    const Catalogue &c = catalogue();
    // ASSERT, because the loop indexes the compiled array by the table's row number.
    ASSERT_EQ(rows.size(), c.materialCount);
    // Totals the fits claimed by the materials, to be compared with the size of the loss table
    // after the loop.
    std::size_t fitsSeen = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row &row = rows[k];
        const Material &m = c.materials[k];
        SCOPED_TRACE(row.at("maker") + " " + row.at("name"));
        EXPECT_STREQ(m.maker, row.at("maker").c_str());
        EXPECT_STREQ(m.name, row.at("name").c_str());
        ASSERT_EQ(kKinds.count(row.at("kind")), 1u);
        EXPECT_EQ(m.kind, kKinds.at(row.at("kind")));
        EXPECT_EQ(m.muI, number(row.at("mu_i")));
        EXPECT_STREQ(m.muIText, row.at("mu_i").c_str());
        EXPECT_EQ(m.hasBsat25, !row.at("bsat_25C_T").empty());
        // A missing value must be stored as 0 with its flag off; the flag tells it from a real
        // figure.
        EXPECT_EQ(m.bsat25, m.hasBsat25 ? number(row.at("bsat_25C_T")) : 0);
        EXPECT_EQ(m.bsat100, number(row.at("bsat_100C_T")));
        EXPECT_EQ(m.curie, number(row.at("curie_C")));
        // The bias_c column alone decides whether there is a bias curve; once it is filled, an
        // empty bias_a or bias_b fails in number.
        EXPECT_EQ(m.hasBias, !row.at("bias_c").empty());
        if (m.hasBias) {
            EXPECT_EQ(m.biasA, number(row.at("bias_a")));
            EXPECT_EQ(m.biasB, number(row.at("bias_b")));
            EXPECT_EQ(m.biasC, number(row.at("bias_c")));
        }
        EXPECT_EQ(isPowder(m.kind), row.at("kind") != "ferrite");

        // Its fits: the rows of loss_ranges.tsv with its key, in their order.
        std::vector<const Row *> own;
        for (const Row &r : ranges)
            if (r.at("maker") == row.at("maker") && r.at("name") == row.at("name"))
                own.push_back(&r);
        // Stops before the loop below can index past the material's compiled fits.
        ASSERT_EQ(m.fitCount, own.size());
        fitsSeen += own.size();
        for (std::size_t j = 0; j < own.size(); ++j) {
            const Row &r = *own[j];
            const LossFit &fit = m.fits[j];
            SCOPED_TRACE("range " + r.at("range"));
            // The range column must count from 0 within each material, so the order of rows in the
            // file is also the order of the fits.
            EXPECT_EQ(r.at("range"), std::to_string(j));
            // An empty limit means that the table gives none on that side; the flag is then off
            // and the number 0.
            EXPECT_EQ(fit.hasMin, !r.at("fmin_Hz").empty());
            EXPECT_EQ(fit.fmin, fit.hasMin ? number(r.at("fmin_Hz")) : 0);
            EXPECT_EQ(fit.hasMax, !r.at("fmax_Hz").empty());
            EXPECT_EQ(fit.fmax, fit.hasMax ? number(r.at("fmax_Hz")) : 0);
            EXPECT_EQ(fit.k, number(r.at("k")));
            EXPECT_EQ(fit.alpha, number(r.at("alpha")));
            EXPECT_EQ(fit.beta, number(r.at("beta")));
            EXPECT_EQ(fit.hasTemperature, !r.at("ct0").empty());
            if (fit.hasTemperature) {
                EXPECT_EQ(fit.ct0, number(r.at("ct0")));
                EXPECT_EQ(fit.ct1, number(r.at("ct1")));
                EXPECT_EQ(fit.ct2, number(r.at("ct2")));
            }
        }
        // The material's own fit, where it names one, is one of its ranges (the
        // table writes it with fewer digits).
        if (!row.at("loss_k").empty()) {
            // A relative tolerance of one part in a million: against 2 in the table, 2.000001
            // passes and 2.00001 does not.
            const auto near = [](double a, const std::string &b) {
                return std::fabs(a - number(b)) <= 1e-6 * std::fabs(number(b));
            };
            // One and the same fit must match in all three numbers; k from one range and alpha
            // from another do not count.
            bool found = false;
            for (std::size_t j = 0; j < m.fitCount; ++j)
                found = found || (near(m.fits[j].k, row.at("loss_k")) && near(m.fits[j].alpha, row.at("loss_alpha")) &&
                                  near(m.fits[j].beta, row.at("loss_beta")));
            EXPECT_TRUE(found);
        }
    }
    EXPECT_EQ(fitsSeen, ranges.size());  // no fit of a material the table lacks
}

TEST(Catalogue, RingsAreTheTable)
{
    const std::vector<Row> rows = readTable("rings.tsv");
    const Catalogue &c = catalogue();
    ASSERT_EQ(rows.size(), c.ringCount);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row &row = rows[k];
        // A reference, not a copy, because the address is compared with what findRing returns.
        const Ring &ring = c.rings[k];
        SCOPED_TRACE(row.at("part_number"));
        EXPECT_STREQ(ring.maker, row.at("maker").c_str());
        EXPECT_STREQ(ring.partNumber, row.at("part_number").c_str());
        // ASSERT, because the following lines dereference the pointer.
        ASSERT_NE(ring.material, nullptr);
        EXPECT_STREQ(ring.material->maker, row.at("maker").c_str());
        EXPECT_STREQ(ring.material->name, row.at("material").c_str());
        // Together with the next check this requires the pointer to lie in the catalogue's own
        // material array; a separate copy with equal names would pass the name checks but not
        // these.
        EXPECT_GE(ring.material, c.materials);
        EXPECT_LT(ring.material, c.materials + c.materialCount);
        EXPECT_EQ(ring.d1, metres(row.at("od_mm")));
        EXPECT_EQ(ring.d2, metres(row.at("id_mm")));
        EXPECT_EQ(ring.h, metres(row.at("height_mm")));
        // The sizes are also kept as the table writes them, so a text such as "39.88" needs no
        // formatting back from metres.
        EXPECT_STREQ(ring.d1Text, row.at("od_mm").c_str());
        EXPECT_STREQ(ring.d2Text, row.at("id_mm").c_str());
        EXPECT_STREQ(ring.hText, row.at("height_mm").c_str());
        // The coated outer diameter stands for all three coated sizes: where it is given, the
        // other two must be readable as well.
        EXPECT_EQ(ring.hasCoated, !row.at("od_coated_mm").empty());
        if (ring.hasCoated) {
            EXPECT_EQ(ring.coatedD1, metres(row.at("od_coated_mm")));
            EXPECT_EQ(ring.coatedD2, metres(row.at("id_coated_mm")));
            EXPECT_EQ(ring.coatedH, metres(row.at("height_coated_mm")));
        }
        EXPECT_STREQ(ring.coating, row.at("coating").c_str());
        ASSERT_EQ(kBases.count(row.at("dims_basis")), 1u);
        EXPECT_EQ(ring.basis, kBases.at(row.at("dims_basis")));
        // Comparing addresses also requires part numbers to be unique: of two rows with the same
        // number, findRing could return only one.
        EXPECT_EQ(findRing(row.at("part_number").c_str()), &ring);
    }
}

TEST(Catalogue, WiresAreTheTable)
{
    const std::vector<Row> rows = readTable("wires.tsv");
    const Catalogue &c = catalogue();
    ASSERT_EQ(rows.size(), c.wireCount);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row &row = rows[k];
        SCOPED_TRACE(row.at("nominal_mm"));
        EXPECT_EQ(c.wires[k].copper, metres(row.at("nominal_mm")));
        // The grade-1 maximum where the data gives one, else its nominal.
        const std::string &overall = row.at("g1_max_mm").empty() ? row.at("g1_nom_mm") : row.at("g1_max_mm");
        EXPECT_EQ(c.wires[k].overallGrade1, metres(overall));
        // Looking up a wire's own copper diameter must return that very entry, not the next
        // thicker one, so no two entries can share a diameter.
        EXPECT_EQ(wireAtOrAbove(c.wires[k].copper), &c.wires[k]);
    }
}

// Checks one ring against literals written here, so it still holds when the table and the program
// change together.
TEST(Catalogue, TheDefaultRingAsTheMakerSellsIt)
{
    const Ring *ring = findRing("0077083A7");
    ASSERT_NE(ring, nullptr);
    // The escape is the micro sign U+00B5; the Greek letter mu looks the same but has other bytes
    // and would not match.
    EXPECT_STREQ(ring->material->name, "Kool M\u00b5 60");
    EXPECT_EQ(ring->material->kind, MaterialKind::Sendust);
    EXPECT_EQ(ring->d1, 39.88e-3);
    EXPECT_EQ(ring->d2, 24.13e-3);
    EXPECT_EQ(ring->h, 14.48e-3);
    EXPECT_STREQ(ring->d1Text, "39.88");
    // Coating adds to the outside and height but narrows the hole: 40.77 is above 39.88 mm, while
    // 23.3 is below 24.13 mm.
    EXPECT_EQ(ring->coatedD1, 40.77e-3);
    EXPECT_EQ(ring->coatedD2, 23.3e-3);
    EXPECT_EQ(ring->coatedH, 15.4e-3);
    EXPECT_EQ(ring->basis, DimsBasis::BareCoated);
}

TEST(Catalogue, FindRingTakesThePartNumberExactly)
{
    EXPECT_EQ(findRing(""), nullptr);
    // A null part number is a permitted argument and simply finds nothing.
    EXPECT_EQ(findRing(nullptr), nullptr);
    EXPECT_EQ(findRing("0077083a7"), nullptr);
    EXPECT_EQ(findRing("0077083A7 "), nullptr);
    EXPECT_EQ(findRing("B64290L0647X038 (T38)"), nullptr);  // the TDK suffix is not part of it
    // The same number without the suffix is found, so the null result above comes from the suffix
    // and not from a ring the table lacks.
    EXPECT_NE(findRing("B64290L0647X038"), nullptr);
}

TEST(Catalogue, WireAtOrAboveADiameter)
{
    const Catalogue &c = catalogue();
    // Takes the first and last entries as the extremes, which the checks below confirm against the
    // literals 0.1 and 5 mm.
    const Wire *thinnest = c.wires, *thickest = c.wires + c.wireCount - 1;
    EXPECT_EQ(thinnest->copper, 0.1e-3);
    EXPECT_EQ(thickest->copper, 5e-3);
    struct Case {
        double diameter;
        double copper;  // 0: none
    } const cases[] = {
        {1.40e-3, 1.40e-3},
        {1.40e-3 * (1 + 1e-13), 1.40e-3},  // at 12 significant digits
        {1.40e-3 * (1 + 1e-11), 1.60e-3},  // no 1,5 mm in the table
        {1.3845e-3, 1.40e-3},
        {0.05e-3, 0.1e-3},               // below the thinnest: the thinnest
        {-1, 0.1e-3},
        {5e-3, 5e-3},
        {5e-3 * (1 + 1e-11), 0},         // past the thickest
        {std::nan(""), 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.diameter);
        const Wire *w = wireAtOrAbove(k.diameter);
        // Zero can mark "none" because no wire has a copper diameter of 0. Both a diameter past
        // the thickest wire and NaN must give null.
        if (k.copper == 0) {
            EXPECT_EQ(w, nullptr);
        } else {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->copper, k.copper);
        }
    }
}

}  // namespace
}  // namespace voltrane
