#pragma once

#include "ui/win32/handles.h"

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

// What a screen reader is told of a window's controls beyond what they say
// themselves — a name, a description, a role — through the system's
// accessibility service over COM (every window uses it: the main window for
// μ's field, the picture, the buttons, the inputs' units and the results'
// notes; the About window for its text and its link; the ring picker for
// its controls, its curve and, through a server of its own, its rows). The
// service is reached on first need, after a window is on screen: COM and
// its DLLs cost a start more than the whole window does.
namespace voltrane::win32 {

class Annotations {
public:
    Annotations() = default;
    Annotations(const Annotations &) = delete;
    Annotations &operator=(const Annotations &) = delete;

    // Enters the thread's COM apartment (comapartment.h) and reaches the
    // service. False where it cannot be reached: every call below then does
    // nothing.
    bool start();
    bool started() const { return service_.get() != nullptr; }

    void setName(HWND control, const std::wstring &name);
    // An empty description takes away the one set before.
    void setDescription(HWND control, const std::wstring &description);
    void setRole(HWND control, LONG role);
    // A description asked of `server` whenever a reader asks, for the
    // control and each of its items (a list's rows), so that it follows what
    // the control shows. The service holds the server until forget().
    void setDescriptionServer(HWND control, IAccPropServer *server);
    // Which item of its control a server is asked about (CHILDID_SELF for
    // the control itself), from the identity the service hands the server;
    // false where it names none.
    bool itemOf(const BYTE *identity, DWORD length, DWORD &child) const;

    // Takes away every annotation set here: they live in the controls'
    // window properties until then. Called while the controls still exist
    // (their window's WM_DESTROY).
    void forget();

private:
    void annotated(HWND control);

    ComPtr<IAccPropServices> service_;
    std::vector<HWND> annotated_;  // the controls given an annotation, each once
};

}  // namespace voltrane::win32
