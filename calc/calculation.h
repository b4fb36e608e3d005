#pragma once

#include "calc/quantity.h"

#include <array>
#include <functional>
#include <string>

namespace voltrane {

// What each calculation reads, in the order it reads it, and what it
// delivers, in the order it delivers it.
inline constexpr std::array<Quantity, 6> kConverterInputs{Quantity::Ripple, Quantity::IoutMax, Quantity::VinMax,
                                                          Quantity::Vout,   Quantity::Lir,     Quantity::Frequency};
inline constexpr std::array<Quantity, 5> kConverterResults{Quantity::Iripple, Quantity::Ipeak, Quantity::DutyCycle,
                                                           Quantity::Inductance, Quantity::Capacitance};
inline constexpr std::array<Quantity, 6> kToroidInputs{Quantity::OuterDiameter, Quantity::InnerDiameter,
                                                       Quantity::CoreHeight,    Quantity::Permeability,
                                                       Quantity::WantedInductance, Quantity::Current};
inline constexpr std::array<Quantity, 2> kToroidResults{Quantity::Turns, Quantity::FluxDensity};

// Gives the text of an input field, as the user typed it. A calculation asks
// for its inputs one by one, in its fixed read order, and reads each in its
// field's unit (the quantity table's fieldUnit and fieldExponent).
using FieldReader = std::function<std::u32string(Quantity input)>;

// Receives each result the moment its step has computed it: which result,
// and the text to show, in its field's unit (the quantity table's). When a later step throws, the results already
// delivered stay delivered.
using ResultSink = std::function<void(Quantity result, const std::u32string &text)>;

// Receives the exact value behind each input read and each result delivered,
// in SI units (the quantity table's siUnit: V, A, Hz, m, H, F, T; LIR and D
// as fractions, N and µ plain):
// every input the moment it is read and converted, every result just before
// its text goes to the ResultSink. The design checks (checks.h) need these,
// not the three-decimal texts: a C of 2,5 nF shows as «0,003». Telling
// changes nothing of what the calculation writes or throws.
using ValueSink = std::function<void(Quantity quantity, double value)>;

// An input's field text as a calculation reads it: through the field
// grammar with the separator, into SI units by the quantity table's power
// of ten (one exact step in the wide format), checked and stored as a
// double. Throws CalcError as the calculation would at that input.
double readField(Quantity input, const std::u32string &text, char32_t separator);

// Step-down (buck) converter.
// Reads Ripple (mV), IoutMax (A), VinMax (V), Vout (V), Lir (%), Frequency
// (kHz) in that order, then delivers
//   Iripple     = LIR × Iout                                        A
//   Ipeak       = Iripple / 2 + Iout                                A
//   DutyCycle   = Vout / Vin
//   Inductance  = ((Vin − Vout) × Vout) / (Vin × f × LIR × Iout)    µH
//   Capacitance = ((1 / f)² × ((1 − Vout / Vin) × Vout)) / (L × 8 × ΔV)  µF
// C is deliberately not simplified to Iripple / (8 f ΔV): with Vout = Vin,
// L is 0 and C must fail as 0 / 0 rather than show a number.
// Throws CalcError at the first failing step.
void calcConverter(const FieldReader &in, char32_t separator, const ResultSink &out);
// The same, telling each value too.
void calcConverterWithValues(const FieldReader &in, char32_t separator, const ResultSink &out,
                             const ValueSink &values);

// Toroidal (ring-core) inductor of rectangular section.
// Reads OuterDiameter D1 (mm), InnerDiameter D2 (mm), CoreHeight h (mm),
// Permeability µ, WantedInductance L (µH), Current I (A) in that order, then
// delivers
//   Turns       N = √((L × 2 × π) / (ln(D1 / D2) × (µ × µ0 × h)))   not rounded
//   FluxDensity B = (µ × µ0 × N × I) / (π × (D1 + D2) / 2)            T
// B is the flux density on the core's mean magnetic path, whose length is the
// mean circumference π (D1 + D2) / 2, and uses N as stored.
// Throws CalcError at the first failing step.
void calcToroid(const FieldReader &in, char32_t separator, const ResultSink &out);
void calcToroidWithValues(const FieldReader &in, char32_t separator, const ResultSink &out,
                          const ValueSink &values);

}  // namespace voltrane
