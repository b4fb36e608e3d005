#pragma once

#include <windows.h>

// The contents of the Windows single-copy marker (a named, pagefile-backed
// file mapping, instanceguard_win32.cpp), for the guard and for tests that
// stand in for a copy of the program.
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

}  // namespace voltrane::guard
