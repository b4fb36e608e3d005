#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace voltrane {

// Receives each result the moment its step has computed it: the output
// field's name ("Edit13", ...) and the text to show there. When a later step
// throws, the results already delivered stay delivered.
using ResultSink = std::function<void(std::string_view field, const std::u32string &text)>;

// Step-down (buck) converter. Inputs as the user typed them, each with the
// field it comes from and its unit.
struct ConverterTexts {
    std::u32string vinMax;     // Edit4, V: maximum input voltage
    std::u32string vout;       // Edit7, V: output voltage
    std::u32string ioutMax;    // Edit2, A: maximum output current
    std::u32string lir;        // Edit8, %: inductor ripple current ratio
    std::u32string frequency;  // Edit9, kHz: switching frequency
    std::u32string ripple;     // Edit1, mV: permitted output voltage ripple
};

// Reads ripple, Iout, Vin, Vout, LIR, f in that order, then delivers
//   Edit13  Iripple = LIR × Iout                                   A
//   Edit10  Ipeak   = Iripple / 2 + Iout                           A
//   Edit11  D       = Vout / Vin
//   Edit5   L       = ((Vin − Vout) × Vout) / (Vin × f × LIR × Iout)  µH
//   Edit6   C       = ((1 / f)² × ((1 − Vout / Vin) × Vout)) / (L × 8 × ΔV)  µF
// C is deliberately not simplified to Iripple / (8 f ΔV): with Vout = Vin,
// L is 0 and C must fail as 0 / 0 rather than show a number.
// Throws CalcError at the first failing step.
void calcConverter(const ConverterTexts &in, char32_t separator, const ResultSink &out);

// Toroidal (ring-core) inductor of rectangular section.
struct ToroidTexts {
    std::u32string outerDiameter;  // Edit3, mm: D1
    std::u32string innerDiameter;  // Edit12, mm: D2
    std::u32string height;         // Edit14, mm: h
    std::u32string permeability;   // Edit18: relative permeability µ
    std::u32string inductance;     // Edit15, µH: wanted L
    std::u32string current;        // Edit16, A: working current I
};

// Reads D1, D2, h, µ, L, I in that order, then delivers
//   Edit19  N = √((L × 2 × π) / (ln(D1 / D2) × (µ × µ0 × h)))   turns, not rounded
//   Edit17  B = (µ × µ0 × N × I) / (π × (D1 + D2) / 2)            T
// B is the flux density on the core's mean magnetic path, whose length is the
// mean circumference π (D1 + D2) / 2, and uses N as stored.
// Throws CalcError at the first failing step.
void calcToroid(const ToroidTexts &in, char32_t separator, const ResultSink &out);

}  // namespace voltrane
