#pragma once

// COM on the program's thread, started on first need rather than at start:
// loading ole32 and its company costs a first copy more than its whole
// window does, and a second copy never needs it.
namespace voltrane::win32 {

// Enters a single-threaded apartment on this thread the first time it is
// called. True when COM is usable here.
bool enterComApartment();

// Leaves the apartment if enterComApartment entered it.
void leaveComApartment();

}  // namespace voltrane::win32
