#include "calculation.h"

#include "fieldnumber.h"
#include "stepmath.h"

namespace voltrane {

using namespace stepmath;

namespace {

// A field text through the grammar, times a unit factor in the wide format,
// stored as a double.
double readScaled(const std::u32string &text, char32_t separator, Wide factor)
{
    return store(mul(parseFieldWide(text, separator), factor));
}

double readDivided(const std::u32string &text, char32_t separator, Wide divisor)
{
    return store(div(parseFieldWide(text, separator), divisor));
}

// The magnetic constant, the double nearest to 4π × 10^-7 H/m.
constexpr double kMu0 = 1.2566370614359173e-06;
constexpr Wide kPi = 3.1415926535897932385L;

}  // namespace

void calcConverter(const ConverterTexts &in, char32_t sep, const ResultSink &out)
{
    const double dV = readDivided(in.ripple, sep, 1000);     // mV -> V
    const double iout = ParseFieldNumber(in.ioutMax, sep);
    const double vin = ParseFieldNumber(in.vinMax, sep);
    const double vout = ParseFieldNumber(in.vout, sep);
    const double lir = readDivided(in.lir, sep, 100);        // % -> fraction
    const double f = readScaled(in.frequency, sep, 1000);    // kHz -> Hz

    const double iripple = store(mul(lir, iout));
    out("Edit13", FormatResult(iripple, sep));

    const double ipeak = store(add(div(iripple, 2), iout));
    out("Edit10", FormatResult(ipeak, sep));

    const double d = store(div(vout, vin));
    out("Edit11", FormatResult(d, sep));

    const double l = store(div(mul(sub(vin, vout), vout), mul(mul(mul(vin, f), lir), iout)));
    out("Edit5", FormatResult(mul(l, 1e6), sep));

    const Wide period = div(1, f);
    const double c = store(div(mul(mul(period, period), mul(sub(1, div(vout, vin)), vout)),
                               mul(mul(l, 8), dV)));
    out("Edit6", FormatResult(mul(c, 1e6), sep));
}

void calcToroid(const ToroidTexts &in, char32_t sep, const ResultSink &out)
{
    const double d1 = readDivided(in.outerDiameter, sep, 1000);  // mm -> m
    const double d2 = readDivided(in.innerDiameter, sep, 1000);
    const double h = readDivided(in.height, sep, 1000);
    const double mu = ParseFieldNumber(in.permeability, sep);
    const double l = readDivided(in.inductance, sep, 1e6);       // µH -> H
    const double i = ParseFieldNumber(in.current, sep);

    const Wide lambda = ln(div(d1, d2));
    const double n = store(sqrt(div(mul(mul(l, 2), kPi), mul(lambda, mul(mul(mu, kMu0), h)))));
    out("Edit19", FormatResult(n, sep));

    const double b = store(div(mul(mul(mul(mu, kMu0), n), i), div(mul(kPi, add(d1, d2)), 2)));
    out("Edit17", FormatResult(b, sep));
}

}  // namespace voltrane
