// A ring wound with its material's physics: the figures of the default
// converter carried into a Kool Mµ 60 ring, and every design limit from both
// sides, at the 12 significant digits the checks compare at.
#include "calc/ringdesign.h"

#include "calc/catalogue.h"
#include "calc/checks.h"
#include "calc/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

namespace voltrane {
std::ostream &operator<<(std::ostream &os, RingProblem p) { return os << "RingProblem " << static_cast<int>(p); }
}  // namespace voltrane

namespace voltrane {
namespace {

constexpr double kPiD = static_cast<double>(kPi);
constexpr double kAmperePerMetrePerOersted = 1000 / (4 * kPiD);

const Ring &stockRing(const char *partNumber)
{
    const Ring *ring = findRing(partNumber);
    if (!ring)
        throw std::runtime_error(std::string("no ring ") + partNumber);
    return *ring;
}

// The converter's defaults (24 V to 12 V, 6 A, LIR 30 %, 15 kHz) as its
// results carry them: f, Iripple, Iout, IL,rms and its exact L.
CarriedDesign defaultConverter()
{
    return {15e3, 1.8, 6, std::sqrt(6.0 * 6.0 + 1.8 * 1.8 / 12), 12.0 * 12.0 / (24.0 * 15e3 * 0.3 * 6)};
}

// The default ring group carried into 0077083A7: L 222,222 µH, I = Ipeak 6,9 A.
RingDesignInput defaultRing(const std::optional<CarriedDesign> &carried = defaultConverter())
{
    return ringInput(stockRing("0077083A7"), 222.222e-6, 6.9, carried);
}

// A bare ring of no known material.
RingDesignInput plainRing(double d1, double d2, double h, double mu, double inductance, double current)
{
    RingDesignInput in;
    in.d1 = d1;
    in.d2 = d2;
    in.h = h;
    in.mu = mu;
    in.inductance = inductance;
    in.current = current;
    return in;
}

// The problem is this one, or one that comes later in RingProblem's order (or none).
bool notBefore(RingProblem problem, RingProblem past)
{
    return problem == RingProblem::None || static_cast<int>(problem) > static_cast<int>(past);
}

TEST(RingDesign, TheDefaultConverterCarriedIntoKoolMu60)
{
    const RingDesign r = designRing(defaultRing());
    // Each figure as shown, ± half its last digit.
    struct Figure {
        const char *what;
        double value, shown, halfStep;
    } const figures[] = {
        {"AL0, nH per turn²", r.factor * 1e9, 87.30, 0.005},
        {"H, kA/m", r.field / 1e3, 4.06, 0.005},
        {"H, Oe", r.field / kAmperePerMetrePerOersted, 51.1, 0.05},
        {"permeability left, %", r.permeabilityLeft * 100, 76.0, 0.05},
        {"L at 6,9 A, µH", r.inductanceAtCurrent * 1e6, 223.1, 0.05},
        {"L at zero current, µH", r.inductanceAtZero * 1e6, 293.7, 0.05},
        {"IL,rms, A", r.wireCurrent, 6.022, 0.0005},
        {"fill, %", r.fill * 100, 23.0, 0.05},
        {"wire length, m", r.length, 3.178, 0.0005},
        {"R20, mOhm", r.r20 * 1e3, 35.59, 0.005},
        {"R100, mOhm", r.r100 * 1e3, 46.78, 0.005},
        {"copper loss, W", r.copperLoss, 1.697, 0.0005},
        {"flux swing, mT", r.fluxSwing * 1e3, 60.5, 0.05},
        {"core loss at 15 kHz, mW", r.coreLoss * 1e3, 30.8, 0.05},
        {"temperature rise, K", r.temperatureRise, 19.6, 0.05},
    };
    for (const Figure &f : figures)
        EXPECT_NEAR(f.value, f.shown, f.halfStep) << f.what;
    EXPECT_EQ(r.turns, 58);
    EXPECT_EQ(r.wireCopper, 1.40e-3);
    EXPECT_EQ(r.wireOverall, 1.468e-3);
    EXPECT_EQ(r.firstLayer, 46);  // 46 + 12 turns
    EXPECT_EQ(r.layers, 2);
    EXPECT_TRUE(r.hasCoreLoss);
    EXPECT_FALSE(r.riseIsLowerBound);
    EXPECT_EQ(r.fluxLimit, 0);  // a powder: no ferrite limit
    EXPECT_EQ(r.problem, RingProblem::None);
    EXPECT_NEAR(r.r100 / r.r20, 1 + 0.00393 * 80, 1e-15);
}

TEST(RingDesign, WithoutACarriedDesignTheWireIsForTheCurrentAsTyped)
{
    const RingDesign r = designRing(defaultRing(std::nullopt));
    EXPECT_EQ(r.wireCurrent, 6.9);
    EXPECT_EQ(r.wireCopper, 1.60e-3);  // Ipeak taken as a DC current
    EXPECT_EQ(r.wireOverall, 1.67e-3);
    EXPECT_FALSE(r.hasCoreLoss);
    EXPECT_EQ(r.coreLoss, 0);
    EXPECT_TRUE(r.riseIsLowerBound);
    EXPECT_EQ(r.turns, 58);  // the magnetics do not depend on the wire
    EXPECT_NEAR(r.copperLoss, 6.9 * 6.9 * r.r100, 1e-12);
}

// The bias-aware turns on 0077083A7 at 6,9 A: one turn fewer than 58 gives 217,2 µH.
TEST(RingDesign, TheTurnsSearchStopsAtTheFirstWholeTurnsThatHoldL)
{
    const RingDesignInput base = defaultRing(std::nullopt);
    const Material &koolMu = *base.material;
    const double path = effectivePath(base.d1, base.d2), factor = inductanceFactor(base.d1, base.d2, base.h, 60);
    const double at57 = factor * 57 * 57 * permeabilityLeft(koolMu, 57 * 6.9 / path);
    EXPECT_NEAR(at57 * 1e6, 217.2, 0.05);
    struct Case {
        double wanted;
        double turns;
    } const cases[] = {
        {at57, 57},
        {at57 * (1 + 1e-13), 57},  // the same at 12 digits
        {at57 * (1 + 1e-10), 58},
        {222.222e-6, 58},
        {150e-6, 46},
    };
    for (const Case &k : cases) {
        RingDesignInput in = base;
        in.inductance = k.wanted;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.wanted);
        EXPECT_EQ(r.turns, k.turns);
        EXPECT_GE(r.inductanceAtCurrent, k.wanted * (1 - 1e-12));
        // One turn fewer misses L.
        const double fewer = k.turns - 1;
        EXPECT_LT(factor * fewer * fewer * permeabilityLeft(koolMu, fewer * 6.9 / path), k.wanted * (1 - 1e-12));
    }
}

}  // namespace
}  // namespace voltrane
