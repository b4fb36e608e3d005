#pragma once

#include <windows.h>

// What only the Windows guard has: the contents of the single-copy marker (a
// named, pagefile-backed file mapping, instanceguard_win32.cpp), for the
// guard and for tests that stand in for a copy of the program, and the
// close request an installer makes.
namespace voltrane::guard {

struct MarkerContents {
    // The process id of the copy that owns the marker, 0 while none does.
    // Changed only by compare-and-swap: the copy that swaps it from 0, or from
    // the id of a process that has ended, is the running copy.
    volatile LONG ownerProcessId;
};

// The marker's size as created; older builds made it read-only and 32 bytes.
inline constexpr DWORD kMarkerSize = 32;
static_assert(sizeof(MarkerContents) <= kMarkerSize);

// Asks every running copy of the program to close, as the close button
// would (its main window, found by its class and title), a copy that holds
// the marker MARKER_NAME but has no window yet too, once its window is up
// (5 s at most), and waits for each process to end, at most kCloseWaitMs:
// for an installer that removes or replaces the program's files, which
// cannot go while it runs. True when no copy runs any more; false when one
// would not close, or holds the marker and showed no window to close.
bool CloseRunningCopy(const char *markerName);
inline constexpr DWORD kCloseWaitMs = 10000;

}  // namespace voltrane::guard
