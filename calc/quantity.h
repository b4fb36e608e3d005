#pragma once

namespace voltrane {

// Every quantity a calculation reads or writes. The core knows its inputs
// and results only by these; which field of a window shows which is the form
// layer's business (its control table maps each quantity to one field).
enum class Quantity {
    // Step-down converter: inputs
    VinMax,     // V, maximum input voltage
    Vout,       // V, output voltage
    IoutMax,    // A, maximum output current
    Lir,        // %, inductor ripple-current ratio
    Frequency,  // kHz, switching frequency
    Ripple,     // mV, permitted output voltage ripple
    // Step-down converter: results
    Iripple,      // A
    Ipeak,        // A
    DutyCycle,    // fraction
    Inductance,   // µH
    Capacitance,  // µF
    // Toroidal inductor: inputs
    OuterDiameter,     // mm, D1
    InnerDiameter,     // mm, D2
    CoreHeight,        // mm, h
    Permeability,      // relative µ
    WantedInductance,  // µH
    Current,           // A
    // Toroidal inductor: results
    Turns,        // N, not rounded
    FluxDensity,  // T
};

constexpr int kQuantityCount = static_cast<int>(Quantity::FluxDensity) + 1;

}  // namespace voltrane
