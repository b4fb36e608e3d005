#pragma once

#include "handles.h"

#include <string>

// The single-copy guard on Windows.
//
// The marker is a named, pagefile-backed file mapping (read-only, 32 bytes)
// in the session's local namespace; it exists while a copy runs, and the
// system drops it with the process however that ends. A copy that finds it
// already there looks for the first copy's window by its title, posts it the
// instance message, restores it if it is minimized and brings it to the
// front, which Windows allows the process the user has just started; the
// first copy ignores the message. If no window has the title yet (the first
// copy is still starting, or already ending), this copy starts on its own.
namespace voltrane::win32 {

struct InstanceCheck {
    enum class State {
        First,       // no other copy's window: start the program
        HandedOver,  // the running copy's window was brought forward: end now
        Failed,      // the marker could not be created: errorText says why
    };
    State state = State::Failed;
    KernelHandle marker;     // held for the life of the process
    std::wstring errorText;  // the system's message for the failure
};

InstanceCheck FindRunningInstance(const wchar_t *title, const wchar_t *markerName);

// The system's message text for an error code: at most 256 characters,
// without the line breaks, blanks and periods the message table ends it with.
std::wstring systemMessage(DWORD code);

}  // namespace voltrane::win32
