// A ring wound with its material's physics: the figures of the default
// converter carried into a Kool Mµ 60 ring, and every design limit from both
// sides, at the 12 significant digits the checks compare at.
#include "calc/ringdesign.h"

#include "calc/catalogue.h"
#include "calc/checks.h"
#include "calc/compare.h"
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


// A ferrite's design limit is 80 % of its Bsat at 100 °C (not at 25 °C).
TEST(RingDesign, AFerriteSaturatesPastEightyPercentOfItsHotBsat)
{
    const Material ferrite{"Test", "F", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200};
    RingDesignInput in = plainRing(40e-3, 24e-3, 16e-3, 2000, 0, 1);
    in.material = &ferrite;
    in.inductance = 25 * inductanceFactor(in.d1, in.d2, in.h, in.mu);  // 5 turns
    const double atLimit = designRing(in).limitCurrent;
    struct Case {
        double current;
        bool saturates;
    } const cases[] = {
        {atLimit * (1 - 1e-10), false},
        {atLimit, false},
        {atLimit * (1 + 1e-13), false},  // the limit at 12 digits
        {atLimit * (1 + 1e-10), true},
        {atLimit * 2, true},
    };
    for (const Case &k : cases) {
        in.current = k.current;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.current);
        EXPECT_EQ(r.turns, 5);
        EXPECT_EQ(r.fluxLimit, 0.8 * 0.4);
        EXPECT_NEAR(r.flux / r.fluxLimit, k.current / atLimit, 1e-14);
        EXPECT_NEAR(r.limitCurrent, atLimit, atLimit * 1e-14);
        EXPECT_EQ(r.permeabilityLeft, 1);
        EXPECT_EQ(r.inductanceAtCurrent, r.inductanceAtZero);  // a ferrite keeps its μ up to the limit
        if (k.saturates) {
            EXPECT_EQ(r.problem, RingProblem::Saturates);
        } else {
            EXPECT_TRUE(notBefore(r.problem, RingProblem::Saturates)) << r.problem;
        }
    }
    // B = μ0·μ·N·I / l_e on the effective path.
    EXPECT_NEAR(atLimit, 0.32 * effectivePath(40e-3, 24e-3) / (kMu0 * 2000 * 5), atLimit * 1e-14);
}

TEST(RingDesign, AStockFerriteAtTooMuchCurrent)
{
    const Ring &ring = stockRing("B64290L0638X087");  // TDK N87, 22,1 × 13,7 × 6,35 mm
    const RingDesign r = designRing(ringInput(ring, 100e-6, 2, std::nullopt));
    EXPECT_EQ(r.fluxLimit, 0.8 * ring.material->bsat100);
    EXPECT_GT(r.flux, r.fluxLimit);
    EXPECT_EQ(r.problem, RingProblem::Saturates);
    EXPECT_NEAR(r.limitCurrent, 2 * r.fluxLimit / r.flux, 1e-15);
}

// Below half its initial permeability at I a powder core's L falls steeply.
TEST(RingDesign, APowderKeepsAtLeastHalfItsPermeability)
{
    const RingDesignInput base = defaultRing(std::nullopt);
    const Material &koolMu = *base.material;
    ASSERT_EQ(koolMu.biasA, 1);
    // μ/μi = 1/2 where b·H^c = 1; 100 turns at the current that puts them there.
    const double half = std::pow(1 / koolMu.biasB, 1 / koolMu.biasC);
    const double path = effectivePath(base.d1, base.d2);
    EXPECT_NEAR(permeabilityLeft(koolMu, half), 0.5, 1e-15);
    const double current = half * path / 100;
    struct Case {
        double current;
        double turns;
        bool lost;
    } const cases[] = {
        {current * (1 - 1e-10), 100, false},
        {current, 100, false},
        {current * (1 + 1e-10), 101, true},  // 100 turns miss L now, and 101 keep less than half
    };
    for (const Case &k : cases) {
        RingDesignInput in = base;
        in.inductance = 0.5 * 100 * 100 * inductanceFactor(in.d1, in.d2, in.h, in.mu);
        in.current = k.current;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.current);
        EXPECT_EQ(r.turns, k.turns);
        EXPECT_NEAR(r.permeabilityLeft, 0.5, 0.005);
        if (k.lost) {
            EXPECT_EQ(r.problem, RingProblem::PermeabilityLost);
        } else {
            EXPECT_TRUE(notBefore(r.problem, RingProblem::PermeabilityLost)) << r.problem;
        }
    }
}

// With c > 2 a powder's L(N) = AL0·N²/(a + b·(N·I/l_e)^c) has a largest value,
// at b·H^c = 2/(c − 2); no whole turns past it hold more.
TEST(RingDesign, NoWholeTurnsHoldLPastThePeakOfASteepFit)
{
    const Material steep{"Test", "Steep", MaterialKind::OtherPowder, 60, "60", false, 0, 1, 500,
                         true, 1, 1e-9, 3};
    RingDesignInput base = defaultRing(std::nullopt);
    base.material = &steep;
    const double path = effectivePath(base.d1, base.d2), factor = inductanceFactor(base.d1, base.d2, base.h, 60);
    const auto inductanceAt = [&](double n) { return factor * n * n * permeabilityLeft(steep, n * 6.9 / path); };
    const double peak = std::cbrt(2 / 1e-9) * path / 6.9;  // turns at the largest L, about 18
    double best = std::floor(peak);
    if (inductanceAt(best + 1) > inductanceAt(best))
        best += 1;
    const double most = inductanceAt(best);
    EXPECT_LT(inductanceAt(best - 1), most);
    EXPECT_LT(inductanceAt(best + 1), most);
    struct Case {
        double wanted;
        double turns;
        bool none;
    } const cases[] = {
        {most, best, false},
        {most * (1 + 1e-10), best, true},  // the most L any whole turns give: the turns that give it
        {most * 2, best, true},
        {5e-6, 0, false},                  // turns below the peak
        {1000e-6, 108, true},              // ⌈N⌉ = 108 is past the peak already
    };
    for (const Case &k : cases) {
        RingDesignInput in = base;
        in.inductance = k.wanted;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.wanted);
        if (k.turns > 0) {
            EXPECT_EQ(r.turns, k.turns);
        } else {
            EXPECT_LT(r.turns, peak);
        }
        EXPECT_EQ(r.problem == RingProblem::NoWholeTurns, k.none) << r.problem;
        if (!k.none) {
            EXPECT_GE(r.inductanceAtCurrent, k.wanted * (1 - 1e-12));
        }
    }
}

// With c = 2 L(N) grows towards AL0·l_e²/(b·I²) and never reaches it: the
// search ends.
TEST(RingDesign, NoWholeTurnsReachTheLimitOfAFitWithCTwo)
{
    const Material flat{"Test", "Flat", MaterialKind::Mpp, 60, "60", false, 0, 0.8, 460, true, 1, 1e-6, 2};
    RingDesignInput in = defaultRing(std::nullopt);
    in.material = &flat;
    const double path = effectivePath(in.d1, in.d2), factor = inductanceFactor(in.d1, in.d2, in.h, 60);
    const double limit = factor * path * path / (1e-6 * 6.9 * 6.9);
    in.inductance = limit * 0.999;
    RingDesign r = designRing(in);
    EXPECT_NE(r.problem, RingProblem::NoWholeTurns);
    EXPECT_GE(r.inductanceAtCurrent, in.inductance);
    in.inductance = limit * (1 + 1e-9);  // (within 12 digits of the limit, huge turns would hold it)
    r = designRing(in);
    EXPECT_EQ(r.problem, RingProblem::NoWholeTurns);
    EXPECT_EQ(r.turns, wholeUp(std::sqrt(in.inductance / factor)));  // ⌈N⌉
}

// Turns past 2^53 are not whole numbers a double tells apart: the search
// for bias-aware turns stops at them on a fit with c > 2 as on one without
// a peak, whatever L and I ask (a huge L at a tiny current on a stock ring).
TEST(RingDesign, TheTurnsSearchEndsPastTheTurnsADoubleCounts)
{
    constexpr double kCounted = 9007199254740992.0;  // 2^53
    struct Case {
        const char *partNumber;
        double inductance, current;
        bool holds;  // else no whole turns a double counts keep L
    } const cases[] = {
        {"0059120A2", 1e25, 1e-16, false},  // ⌈N⌉ is past 2^53 already, the peak further
        {"0059120A2", 1e25, 5e-16, false},
        {"0059120A2", 1e25, 1e-15, false},
        {"0059120A2", 2e24, 1e-15, true},  // found below 2^53, the peak past it
        {"0077083A7", 1e25, 1e-16, false},
        {"0077083A7", 1e30, 1e-300, false},
    };
    for (const Case &k : cases) {
        const RingDesignInput in = ringInput(stockRing(k.partNumber), k.inductance, k.current, std::nullopt);
        const RingDesign r = designRing(in);
        SCOPED_TRACE(std::string(k.partNumber) + " at " + std::to_string(k.inductance) + " H, " +
                     std::to_string(k.current) + " A");
        const double first = wholeUp(std::sqrt(k.inductance / r.factor));
        EXPECT_GE(r.turns, first);
        EXPECT_EQ(r.problem == RingProblem::NoWholeTurns, !k.holds) << r.problem;
        if (k.holds) {
            EXPECT_LE(r.turns, kCounted);
            EXPECT_GE(r.inductanceAtCurrent, k.inductance * (1 - 1e-12));
        }
    }
}

// Whole turns giving more than 20 % above the wanted L at I overshoot it.
TEST(RingDesign, WholeTurnsOvershootPastTwentyPercent)
{
    const RingDesignInput base = plainRing(39.88e-3, 24.13e-3, 14.48e-3, 60, 0, 1);
    const double factor = inductanceFactor(base.d1, base.d2, base.h, base.mu);
    struct Case {
        double wanted;
        double turns;
        bool over;
    } const cases[] = {
        {factor * 100 / 1.2 * (1 + 1e-10), 10, false},
        {factor * 100 / 1.2, 10, false},  // exactly 20 % above
        {factor * 100 / 1.2 * (1 - 1e-10), 10, true},
        {factor * 0.311 * 0.311, 1, true},  // N 0,311: one turn, ten times the L
        {factor * 100, 10, false},
    };
    for (const Case &k : cases) {
        RingDesignInput in = base;
        in.inductance = k.wanted;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.wanted);
        EXPECT_EQ(r.turns, k.turns);
        EXPECT_EQ(r.problem == RingProblem::TooManyTurns, k.over) << r.problem;
    }
    // A powder's bias-aware turns as well: 1 µH at 0,1 A on 0077083A7 takes 4 turns, 1,40 µH.
    const RingDesign powder = designRing(ringInput(stockRing("0077083A7"), 1e-6, 0.1, std::nullopt));
    EXPECT_EQ(powder.turns, 4);
    EXPECT_EQ(powder.problem, RingProblem::TooManyTurns);
}

TEST(RingDesign, EveryWholeTurnsOfNoKnownMaterialAsTheChecksRoundThem)
{
    RingDesignInput in = plainRing(29.5e-3, 19e-3, 14.5e-3, 2200, 0, 8);
    const double factor = inductanceFactor(in.d1, in.d2, in.h, in.mu);
    for (double n : {0.311, 1.0, 9.000000000000002, 9.00000001, 33.99999999999999, 57.5, 1e4}) {
        in.inductance = factor * n * n;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(n);
        EXPECT_EQ(r.turns, wholeUp(std::sqrt(in.inductance / factor)));
        EXPECT_EQ(r.permeabilityLeft, 1);
        EXPECT_EQ(r.fluxLimit, 0);
        EXPECT_NEAR(r.flux, kMu0 * 2200 * r.turns * 8 / r.path, 1e-12);
    }
}

// The loss fit whose range holds f: fmin ≤ f < fmax, the top of the highest
// range included, an open limit holding every f on its side.
TEST(RingDesign, TheLossFitWhoseRangeHoldsTheFrequency)
{
    const LossFit ranges[] = {
        {true, 1e3, true, 1e4, 1, 1, 2},
        {true, 1e4, true, 1e5, 2, 1, 2},
    };
    const LossFit open[] = {{false, 0, false, 0, 3, 1, 2}};
    const LossFit fromOnly[] = {{true, 1e3, false, 0, 4, 1, 2}};
    const Material ranged{"Test", "R", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200,
                          false, 0, 0, 0, ranges, 2};
    const Material always{"Test", "O", MaterialKind::Mpp, 60, "60", false, 0, 0.8, 460,
                          true, 1, 1e-6, 1.5, open, 1};
    const Material upward{"Test", "U", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200,
                          false, 0, 0, 0, fromOnly, 1};
    const Material none{"Test", "N", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200};
    struct Case {
        const Material *material;
        double frequency;
        const LossFit *fit;
    } const cases[] = {
        {&ranged, 1e3 * (1 - 1e-10), nullptr},
        {&ranged, 1e3 * (1 - 1e-13), &ranges[0]},  // fmin at 12 digits
        {&ranged, 1e3, &ranges[0]},
        {&ranged, 1e4 * (1 - 1e-10), &ranges[0]},
        {&ranged, 1e4 * (1 - 1e-13), &ranges[1]},  // fmax excluded, at 12 digits
        {&ranged, 1e4, &ranges[1]},
        {&ranged, 1e5, &ranges[1]},                // the top of the highest range included
        {&ranged, 1e5 * (1 + 1e-13), &ranges[1]},
        {&ranged, 1e5 * (1 + 1e-10), nullptr},
        {&ranged, std::nan(""), nullptr},
        {&always, 1e-3, &open[0]},
        {&always, 1e12, &open[0]},
        {&upward, 999, nullptr},
        {&upward, 1e12, &fromOnly[0]},
        {&none, 1e5, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.material->name) + " " + std::to_string(k.frequency));
        EXPECT_EQ(lossFitFor(*k.material, k.frequency), k.fit);
    }
}

TEST(RingDesign, StockLossFitsAndTheirRanges)
{
    const Material &n87 = *stockRing("B64290L0638X087").material;
    const Material &c94 = *stockRing("TX10/6/4-3C94").material;
    const Material &c90 = *stockRing("TX10/6/4-3C90").material;
    ASSERT_EQ(n87.fitCount, 3u);
    ASSERT_EQ(c94.fitCount, 2u);
    struct Case {
        const Material *material;
        double frequency;
        int fit;  // -1: none
    } const cases[] = {
        {&n87, 99999, 0},   {&n87, 100e3, 1},  // the ranges meet at 100 kHz
        {&n87, 10e6, 2},    {&n87, 10.1e6, -1}, {&n87, 0.5, -1},
        {&c94, 150e3, 1},   {&c94, 400e3, 1},   {&c94, 400001, -1}, {&c94, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.material->name) + " " + std::to_string(k.frequency));
        EXPECT_EQ(lossFitFor(*k.material, k.frequency), k.fit < 0 ? nullptr : &k.material->fits[k.fit]);
    }
    // The data's own figures at 100 kHz and 100 °C: N87 at 200 mT 388 kW/m³ from the
    // lower range, 456 kW/m³ from the upper one (the fits do not join smoothly);
    // 3C90 at 100 mT 114 kW/m³.
    EXPECT_NEAR(lossDensity(n87.fits[0], 100e3, 0.2) / 1e3, 388, 0.5);
    EXPECT_NEAR(lossDensity(n87.fits[1], 100e3, 0.2) / 1e3, 456, 0.5);
    EXPECT_NEAR(lossDensity(c90.fits[0], 100e3, 0.1) / 1e3, 114, 0.5);
}

TEST(RingDesign, LossDensityWithItsTemperatureTermsAtOneHundredDegrees)
{
    // 1,5 − 0,02·100 + 0,0001·100² = 0,5 at 100 °C (1,0125 at 25 °C).
    const LossFit hot{false, 0, false, 0, 2, 1, 2, true, 1.5, 0.02, 1e-4};
    const LossFit plain{false, 0, false, 0, 2, 1.5, 2.5};
    EXPECT_NEAR(lossDensity(hot, 1e3, 0.1), 2 * 1e3 * 0.01 * 0.5, 1e-12);
    EXPECT_NEAR(lossDensity(plain, 1e4, 0.1), 2 * 1e6 * std::pow(0.1, 2.5), 1e-9);
}

TEST(RingDesign, NoCoreLossWhereNoFitHoldsTheFrequency)
{
    // Fair-Rite 61's fits start at 2 MHz.
    const Ring &ring = stockRing("5961000111");
    ASSERT_GT(ring.material->fitCount, 0u);
    const RingDesign r = designRing(ringInput(ring, 10e-6, 0.5, defaultConverter()));
    EXPECT_FALSE(r.hasCoreLoss);
    EXPECT_EQ(r.coreLoss, 0);
    EXPECT_TRUE(r.riseIsLowerBound);
    EXPECT_NEAR(r.wireCurrent, 6.0225, 1e-4);  // the carried IL,rms all the same
}

// ΔT = (P[mW] / A[cm²])^0,833 past 40 K is too hot; the ripple's core loss
// (linear in the flux here) brings it there.
TEST(RingDesign, ARingRunsTooHotPastFortyKelvin)
{
    const LossFit linear{false, 0, false, 0, 1e3, 1, 1};
    Material material = *stockRing("0077083A7").material;
    material.fits = &linear;
    material.fitCount = 1;
    RingDesignInput in = defaultRing();
    in.material = &material;
    const RingDesign first = designRing(in);
    ASSERT_TRUE(first.hasCoreLoss);
    const double loss40 = std::pow(40, 1 / 0.833) * first.surface * 1e4 / 1e3;  // W
    ASSERT_GT(loss40, first.copperLoss);
    const double ripple40 = in.carried->iripple * (loss40 - first.copperLoss) / first.coreLoss;
    struct Case {
        double ripple;
        bool hot;
    } const cases[] = {
        {ripple40 * (1 - 1e-10), false},
        {ripple40, false},
        {ripple40 * (1 + 1e-10), true},
    };
    for (const Case &k : cases) {
        in.carried->iripple = k.ripple;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.ripple);
        EXPECT_NEAR(r.temperatureRise, 40, 1e-8);
        EXPECT_FALSE(r.riseIsLowerBound);
        EXPECT_EQ(r.problem == RingProblem::TooHot, k.hot) << r.problem;
    }
    // Without the core loss, ΔT of the copper alone is a lower bound.
    in.carried.reset();
    const RingDesign bare = designRing(in);
    EXPECT_TRUE(bare.riseIsLowerBound);
    EXPECT_NEAR(bare.temperatureRise,
                std::pow(bare.copperLoss * 1e3 / (bare.surface * 1e4), 0.833), 1e-12);
}

// Layer k's wires lie on the circle D_k = D2 − (2k − 1)·d and hold
// ⌊π / arcsin(d/D_k)⌋ turns; one while 0 < D_k < d; none at D_k ≤ 0.
TEST(RingDesign, TheChordRuleOfALayer)
{
    const double d = 1.468e-3;  // the 1,40 mm wire for 6,022 A
    struct Case {
        double hole;
        double turns;       // wound
        double firstLayer;  // turns the first layer holds
        RingProblem problem;
    } const cases[] = {
        {2 * d, 1, 2, RingProblem::None},                  // D_1 = d: two turns
        {2 * d * (1 + 1e-14), 1, 2, RingProblem::None},    // the same at 12 digits
        {2 * d, 2, 2, RingProblem::FillTooHigh},            // both on the first layer
        {2 * d * (1 - 1e-10), 1, 1, RingProblem::None},    // just below: one, across the middle
        {2 * d * (1 - 1e-10), 2, 1, RingProblem::LayersDoNotHold},  // and no second layer
        {d + 2 * d / std::sqrt(3.0), 1, 3, RingProblem::None},      // arcsin(d/D_1) = π/3
        {d * (1 + 1e-10), 1, 1, RingProblem::FillTooHigh},          // the wire passes
        {d * (1 + 1e-14), 1, 0, RingProblem::WireDoesNotPass},      // d = D2 at 12 digits
        {d, 1, 0, RingProblem::WireDoesNotPass},
        {d / 2, 1, 0, RingProblem::WireDoesNotPass},
    };
    for (const Case &k : cases) {
        RingDesignInput in = plainRing(10e-3, k.hole, 5e-3, 100, 0, 6.022);
        in.inductance = k.turns * k.turns * inductanceFactor(in.d1, in.d2, in.h, in.mu);
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.hole / d);
        ASSERT_EQ(r.wireOverall, d);
        EXPECT_EQ(r.turns, k.turns);
        EXPECT_EQ(r.firstLayer, k.firstLayer);
        EXPECT_EQ(r.problem, k.problem);
        EXPECT_EQ(r.layers, k.problem == RingProblem::None || k.problem == RingProblem::FillTooHigh ? 1 : 0);
    }
}

// A winding of more than 1 000 layers is not wound, even where the hole has room.
TEST(RingDesign, AThousandLayers)
{
    RingDesignInput in = plainRing(2, 1, 0.1, 1, 0, 0.02);
    const double d = 0.117e-3;  // the thinnest wire of the table, 0,1 mm
    double turns = 0;
    for (int k = 1; k <= 1000; ++k)
        turns += std::floor(kPiD / std::asin(d / (in.d2 - (2 * k - 1) * d)));
    const double factor = inductanceFactor(in.d1, in.d2, in.h, in.mu);
    struct Case {
        double turns;
        double layers;
        RingProblem problem;
    } const cases[] = {
        {turns, 1000, RingProblem::TooHot},  // wound; its copper loss is another matter
        {turns + 1, 0, RingProblem::TooManyLayers},
    };
    for (const Case &k : cases) {
        in.inductance = factor * k.turns * k.turns;
        const RingDesign r = designRing(in);
        SCOPED_TRACE(k.turns);
        ASSERT_EQ(r.wireOverall, d);
        EXPECT_EQ(r.wireCopper, 0.1e-3);  // 0,08 mm wanted: the thinnest the table has
        EXPECT_EQ(r.turns, k.turns);
        EXPECT_EQ(r.layers, k.layers);
        EXPECT_LT(r.fill, 0.4);
        EXPECT_EQ(r.problem, k.problem);
    }
}

TEST(RingDesign, TheWindingGoesRoundTheCoatedSection)
{
    const RingDesignInput coated = defaultRing();
    RingDesignInput bare = coated;
    bare.hasCoated = false;
    const RingDesign c = designRing(coated), b = designRing(bare);
    const double d = 1.468e-3;
    // The first layer's turn and the second's, 2π·d longer, on either section.
    const double coatedTurn = (40.77e-3 - 23.3e-3) + 2 * 15.4e-3 + kPiD * d;
    EXPECT_NEAR(c.length, 46 * coatedTurn + 12 * (coatedTurn + 2 * kPiD * d), 1e-12);
    const double bareTurn = (39.88e-3 - 24.13e-3) + 2 * 14.48e-3 + kPiD * d;
    EXPECT_NEAR(b.length, b.firstLayer * bareTurn + (58 - b.firstLayer) * (bareTurn + 2 * kPiD * d), 1e-12);
    EXPECT_NEAR(c.fill, 58 * d * d / (23.3e-3 * 23.3e-3), 1e-15);
    EXPECT_NEAR(b.fill, 58 * d * d / (24.13e-3 * 24.13e-3), 1e-15);
    EXPECT_GT(c.surface, b.surface);
    // The magnetics are the bare core's either way.
    EXPECT_EQ(c.factor, b.factor);
    EXPECT_EQ(c.coreLoss, b.coreLoss);
    EXPECT_NEAR(c.volume, kPiD * (39.88e-3 * 39.88e-3 - 24.13e-3 * 24.13e-3) * 14.48e-3 / 4, 1e-18);
}

// Past the thickest round wire of the table (5 mm; several wires in parallel)
// the winding is figured with one round conductor of the area the current
// needs, without enamel: a lower bound of its room and its loss.
TEST(RingDesign, PastTheThickestRoundWire)
{
    RingDesignInput in = defaultRing(std::nullopt);
    in.current = 100;  // 25 mm², a 5,64 mm conductor
    const RingDesign r = designRing(in);
    EXPECT_NEAR(r.wireComputed, 5.642e-3, 0.0005e-3);
    EXPECT_EQ(r.wireCopper, 0);
    EXPECT_EQ(r.wireOverall, 0);
    EXPECT_EQ(r.firstLayer, 9);  // ⌊π / arcsin(5,64 / (23,3 − 5,64))⌋
    EXPECT_NEAR(r.r20, kCopperResistivity * r.length / r.wireArea, 1e-12);
    EXPECT_NEAR(r.copperLoss, 100 * 100 * r.r100, 1e-9);
}

TEST(RingDesign, OnlyTheEnvelopeKnown)
{
    const Ring &ring = stockRing("C058270A2");
    ASSERT_EQ(ring.basis, DimsBasis::CoatedEnvelope);
    const RingDesignInput in = ringInput(ring, 10e-6, 0.5, std::nullopt);
    EXPECT_TRUE(in.envelopeOnly);
    EXPECT_EQ(designRing(in).problem, RingProblem::NoBareDimensions);
    EXPECT_FALSE(defaultRing().envelopeOnly);
}

TEST(RingDesign, NoDesignWithoutAWholeRing)
{
    const RingDesignInput good = plainRing(29.5e-3, 19e-3, 14.5e-3, 2200, 220e-6, 8);
    ASSERT_GT(designRing(good).turns, 0);
    const auto changed = [&](double RingDesignInput::*field, double value) {
        RingDesignInput in = good;
        in.*field = value;
        return in;
    };
    const RingDesignInput bad[] = {
        changed(&RingDesignInput::d1, 19e-3),  changed(&RingDesignInput::d2, 0),
        changed(&RingDesignInput::d2, 30e-3),  changed(&RingDesignInput::h, -1),
        changed(&RingDesignInput::mu, 0),      changed(&RingDesignInput::inductance, 0),
        changed(&RingDesignInput::current, 0), changed(&RingDesignInput::current, std::nan("")),
        changed(&RingDesignInput::d1, HUGE_VAL),
    };
    for (const RingDesignInput &in : bad) {
        const RingDesign r = designRing(in);
        EXPECT_EQ(r.turns, 0);
        EXPECT_EQ(r.length, 0);
        EXPECT_EQ(r.problem, RingProblem::None);
    }
}

// Inputs at the ends of the double range give figures (an infinity where
// one is past it), never NaN, and no division by zero (the sanitizers' build
// traps one).
TEST(RingDesign, InputsAtTheEndsOfTheDoubleRange)
{
    const Material ferrite{"Test", "F", MaterialKind::Ferrite, 2000, "2000", true, 0.5, 0.4, 200};
    const Material *materials[] = {nullptr, &ferrite, stockRing("0077083A7").material};
    const double d2 = 0x1.fffffffffffffp-1;  // D1 the next double up: D1/D2 rounds to 1
    struct Case {
        const char *what;
        double d1, d2, h, mu, inductance, current;
    } const cases[] = {
        {"D1/D2 rounds to 1", std::nextafter(d2, 2.0), d2, 0.01, 60, 1e-4, 1},
        {"a denormal current", 40e-3, 24e-3, 15e-3, 60, 1e-4, 5e-324},
        {"a tiny current", 40e-3, 24e-3, 15e-3, 60, 1e-4, 1e-300},
        {"a huge current", 40e-3, 24e-3, 15e-3, 60, 1e-4, 1e300},
        {"a huge inductance", 40e-3, 24e-3, 15e-3, 60, 1e300, 1},
        {"the largest inductance a field holds", 40e-3, 24e-3, 15e-3, 60, 1.7976931348623157e302, 1},
        {"a denormal inductance", 40e-3, 24e-3, 15e-3, 60, 5e-324, 1},
        {"a tiny permeability", 40e-3, 24e-3, 15e-3, 1e-300, 1e-4, 1},
        {"a huge ring", 1e300, 1e299, 1e300, 60, 1e-4, 1},
        {"a large ring", 1e100, 1e99, 1e100, 60, 1e-4, 1},
        {"a tiny ring", 2e-200, 1e-200, 1e-200, 60, 1e-4, 1},
        {"a small ring", 2e-100, 1e-100, 1e-100, 60, 1e-4, 1},
    };
    for (const Material *material : materials)
        for (const Case &k : cases) {
            RingDesignInput in = plainRing(k.d1, k.d2, k.h, k.mu, k.inductance, k.current);
            in.material = material;
            in.carried = defaultConverter();
            const RingDesign r = designRing(in);
            SCOPED_TRACE(std::string(k.what) + (material ? std::string(" of ") + material->name : ""));
            for (double v : {r.path, r.factor, r.turns, r.field, r.permeabilityLeft, r.inductanceAtCurrent,
                             r.flux, r.wireCopper, r.fill, r.length, r.r100, r.copperLoss, r.coreLoss,
                             r.temperatureRise})
                EXPECT_FALSE(std::isnan(v));
        }
}

TEST(RingDesign, EveryStockRingHasFiniteFigures)
{
    const Catalogue &c = catalogue();
    for (std::size_t k = 0; k < c.ringCount; ++k) {
        const RingDesign r = designRing(ringInput(c.rings[k], 222.222e-6, 6.9, defaultConverter()));
        SCOPED_TRACE(c.rings[k].partNumber);
        for (double v : {r.path, r.factor, r.turns, r.field, r.permeabilityLeft, r.inductanceAtCurrent,
                         r.flux, r.fill, r.length, r.r100, r.copperLoss, r.coreLoss, r.temperatureRise})
            EXPECT_TRUE(std::isfinite(v) && v >= 0) << v;
        EXPECT_GE(r.turns, 1);
    }
}

}  // namespace
}  // namespace voltrane
