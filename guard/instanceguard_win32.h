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

// Asks the running copy (its main window, found by its class and title) to
// close, as the close button would, and waits for its process to end, at
// most kCloseWaitMs: for an installer that removes or replaces the program's
// files, which cannot go while it runs. True when no copy runs any more.
bool CloseRunningCopy();
inline constexpr DWORD kCloseWaitMs = 10000;

}  // namespace voltrane::guard
