#pragma once

#include "calc/wide.h"

// The mathematical and physical constants the calculations and the design
// checks share, each once.
namespace voltrane {

// π in the wide format: the calculations' formulas are evaluated in it.
constexpr Wide kPi = 3.1415926535897932385L;
// π as a double, for the design checks and the ring physics.
constexpr double kPiDouble = static_cast<double>(kPi);
// The magnetic constant, the double nearest to 4π × 10^-7 H/m.
constexpr double kMu0 = 1.2566370614359173e-06;

}  // namespace voltrane
