/*
 * Runs the converter and ring calculations from field texts to result texts. Each run reads all
 * its inputs through Fields into SI doubles before computing, so a bad input fails before any
 * result goes out. Steps are computed in a wider format, stored as doubles, and written at once,
 * and later steps reuse those stored doubles. The plain entry points run the same code with an
 * empty value sink.
 */
#include "calc/calculation.h"

#include "calc/constants.h"
#include "calc/fieldnumber.h"
#include "calc/stepmath.h"

namespace voltrane {

using namespace stepmath;

namespace {

// One run's side of the fields: each input read by its quantity, each
// result written by its quantity, each value told the moment it is known.
class Fields {
public:
    Fields(const FieldReader &in, char32_t separator, const ResultSink &out, const ValueSink &values)
        : in_(in), separator_(separator), out_(out), values_(values)
    {
    }

    // An input's field as readField reads it, told.
    double read(Quantity input) const
    {
        const double value = readField(input, in_(input), separator_);
        tell(input, value);
        return value;
    }

    // A result's exact value, told, then its text in its field's unit.
    void write(Quantity result, double value) const
    {
        // The value is told before conversion and formatting, so a failure there leaves it told
        // but with no text delivered.
        tell(result, value);
        out_(result, FormatResult(checked(toFieldUnit(result, value)), separator_));
    }

private:
    void tell(Quantity quantity, double value) const
    {
        // The plain entry points pass an empty sink, and calling an empty std::function would
        // throw.
        if (values_)
            values_(quantity, value);
    }

    // References to the caller's functions: a Fields must not outlive the call it serves.
    const FieldReader &in_;
    char32_t separator_;
    const ResultSink &out_;
    const ValueSink &values_;
};

}  // namespace

double readField(Quantity input, const std::u32string &text, char32_t separator)
{
    return store(checked(toSiUnit(input, parseFieldWide(text, separator))));
}

void calcConverter(const FieldReader &in, char32_t sep, const ResultSink &out)
{
    calcConverterWithValues(in, sep, out, {});
}

void calcConverterWithValues(const FieldReader &in, char32_t sep, const ResultSink &out, const ValueSink &values)
{
    using Q = Quantity;
    const Fields fields(in, sep, out, values);
    // Read order decides which error is thrown when several fields are bad; keep it matching
    // kConverterInputs.
    const double dV = fields.read(Q::Ripple);
    const double iout = fields.read(Q::IoutMax);
    const double vin = fields.read(Q::VinMax);
    const double vout = fields.read(Q::Vout);
    const double lir = fields.read(Q::Lir);
    const double f = fields.read(Q::Frequency);

    const double iripple = store(mul(lir, iout));
    fields.write(Q::Iripple, iripple);

    const double ipeak = store(add(div(iripple, 2), iout));
    fields.write(Q::Ipeak, ipeak);

    const double d = store(div(vout, vin));
    fields.write(Q::DutyCycle, d);

    // With 24 V in, 12 V out, 15 kHz, LIR 0.3 and 6 A: 144 / 648000 = 222.2 µH. A zero frequency,
    // LIR or current fails here, after three results are already delivered.
    const double l = store(div(mul(sub(vin, vout), vout), mul(mul(mul(vin, f), lir), iout)));
    fields.write(Q::Inductance, l);

    const Wide period = div(1, f);
    // Vout / Vin is divided afresh, not taken from the rounded d. Continuing the example with 50
    // mV ripple gives 300 µF.
    const double c = store(div(mul(mul(period, period), mul(sub(1, div(vout, vin)), vout)),
                               mul(mul(l, 8), dV)));
    fields.write(Q::Capacitance, c);
}

void calcToroid(const FieldReader &in, char32_t sep, const ResultSink &out)
{
    calcToroidWithValues(in, sep, out, {});
}

void calcToroidWithValues(const FieldReader &in, char32_t sep, const ResultSink &out, const ValueSink &values)
{
    using Q = Quantity;
    const Fields fields(in, sep, out, values);
    const double d1 = fields.read(Q::OuterDiameter);
    const double d2 = fields.read(Q::InnerDiameter);
    const double h = fields.read(Q::CoreHeight);
    const double mu = fields.read(Q::Permeability);
    const double l = fields.read(Q::WantedInductance);
    const double i = fields.read(Q::Current);

    // Equal diameters make this 0 and the next division fails; D1 below D2 makes it negative and,
    // with a positive L, the root fails.
    const Wide lambda = ln(div(d1, d2));
    const double n = store(sqrt(div(mul(mul(l, 2), kPi), mul(lambda, mul(mul(mu, kMu0), h)))));
    fields.write(Q::Turns, n);

    const double b = store(div(mul(mul(mul(mu, kMu0), n), i), div(mul(kPi, add(d1, d2)), 2)));
    fields.write(Q::FluxDensity, b);
}

}  // namespace voltrane
