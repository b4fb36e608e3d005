#include "calc/calculation.h"

#include "calc/constants.h"
#include "calc/fieldnumber.h"
#include "calc/stepmath.h"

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

double read(const std::u32string &text, char32_t separator)
{
    return ParseFieldNumber(text, separator);
}

// Tells the optional value sink.
void tell(const ValueSink &values, Quantity quantity, double value)
{
    if (values)
        values(quantity, value);
}

}  // namespace

void calcConverter(const FieldReader &in, char32_t sep, const ResultSink &out)
{
    calcConverterWithValues(in, sep, out, {});
}

void calcConverterWithValues(const FieldReader &in, char32_t sep, const ResultSink &out, const ValueSink &values)
{
    using Q = Quantity;
    const double dV = readDivided(in(Q::Ripple), sep, 1000);  // mV -> V
    const double iout = read(in(Q::IoutMax), sep);
    const double vin = read(in(Q::VinMax), sep);
    const double vout = read(in(Q::Vout), sep);
    const double lir = readDivided(in(Q::Lir), sep, 100);      // % -> fraction
    const double f = readScaled(in(Q::Frequency), sep, 1000);  // kHz -> Hz
    tell(values, Q::Ripple, dV);
    tell(values, Q::IoutMax, iout);
    tell(values, Q::VinMax, vin);
    tell(values, Q::Vout, vout);
    tell(values, Q::Lir, lir);
    tell(values, Q::Frequency, f);

    const double iripple = store(mul(lir, iout));
    tell(values, Q::Iripple, iripple);
    out(Q::Iripple, FormatResult(iripple, sep));

    const double ipeak = store(add(div(iripple, 2), iout));
    tell(values, Q::Ipeak, ipeak);
    out(Q::Ipeak, FormatResult(ipeak, sep));

    const double d = store(div(vout, vin));
    tell(values, Q::DutyCycle, d);
    out(Q::DutyCycle, FormatResult(d, sep));

    const double l = store(div(mul(sub(vin, vout), vout), mul(mul(mul(vin, f), lir), iout)));
    tell(values, Q::Inductance, l);
    out(Q::Inductance, FormatResult(mul(l, 1e6), sep));

    const Wide period = div(1, f);
    const double c = store(div(mul(mul(period, period), mul(sub(1, div(vout, vin)), vout)),
                               mul(mul(l, 8), dV)));
    tell(values, Q::Capacitance, c);
    out(Q::Capacitance, FormatResult(mul(c, 1e6), sep));
}

void calcToroid(const FieldReader &in, char32_t sep, const ResultSink &out)
{
    calcToroidWithValues(in, sep, out, {});
}

void calcToroidWithValues(const FieldReader &in, char32_t sep, const ResultSink &out, const ValueSink &values)
{
    using Q = Quantity;
    const double d1 = readDivided(in(Q::OuterDiameter), sep, 1000);  // mm -> m
    const double d2 = readDivided(in(Q::InnerDiameter), sep, 1000);
    const double h = readDivided(in(Q::CoreHeight), sep, 1000);
    const double mu = read(in(Q::Permeability), sep);
    const double l = readDivided(in(Q::WantedInductance), sep, 1e6);  // µH -> H
    const double i = read(in(Q::Current), sep);
    tell(values, Q::OuterDiameter, d1);
    tell(values, Q::InnerDiameter, d2);
    tell(values, Q::CoreHeight, h);
    tell(values, Q::Permeability, mu);
    tell(values, Q::WantedInductance, l);
    tell(values, Q::Current, i);

    const Wide lambda = ln(div(d1, d2));
    const double n = store(sqrt(div(mul(mul(l, 2), kPi), mul(lambda, mul(mul(mu, kMu0), h)))));
    tell(values, Q::Turns, n);
    out(Q::Turns, FormatResult(n, sep));

    const double b = store(div(mul(mul(mul(mu, kMu0), n), i), div(mul(kPi, add(d1, d2)), 2)));
    tell(values, Q::FluxDensity, b);
    out(Q::FluxDensity, FormatResult(b, sep));
}

}  // namespace voltrane
