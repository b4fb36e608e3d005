#pragma once

#include "form/flow.h"

#include <windows.h>

#include <string>
#include <vector>

// The main window's error boxes (form::ErrorReporter): modal, the program's
// title their caption, the error icon, one OK button, the flow's text. A
// box of the run at the first showing waits until the window is on screen:
// the window is posted kShowPendingErrors, which its procedure passes on to
// showPending.
namespace voltrane::win32 {

class ErrorBoxes final : public form::ErrorReporter {
public:
    static constexpr UINT kShowPendingErrors = WM_APP + 1;

    // The window the boxes belong to, once it exists.
    void setOwner(HWND owner) { owner_ = owner; }

    void reportError(const std::u32string &boxText, form::ReportTiming timing) override;
    // The boxes that waited, in their order.
    void showPending();

private:
    void show(const std::wstring &text) const;

    HWND owner_ = nullptr;
    std::vector<std::wstring> pending_;
};

}  // namespace voltrane::win32
