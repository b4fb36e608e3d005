/*
 * Shows error texts in message boxes, at once or, when they have to wait, from a queue that a
 * posted message has emptied later.
 */
#include "ui/win32/errorboxes.h"

#include "identity/identity.h"
#include "ui/win32/win32util.h"

namespace voltrane::win32 {

void ErrorBoxes::reportError(const std::u32string &boxText, form::ReportTiming timing)
{
    std::wstring text = utf16(boxText);
    if (timing == form::ReportTiming::WhenShown) {
        pending_.push_back(std::move(text));
        PostMessageW(owner_, kShowPendingErrors, 0, 0);
        return;
    }
    show(text);
}

void ErrorBoxes::showPending()
{
    // Emptied before the first box: MessageBoxW runs its own message loop, in which a new report
    // could change pending_ during the iteration.
    std::vector<std::wstring> errors;
    errors.swap(pending_);
    for (const std::wstring &text : errors)
        show(text);
}

void ErrorBoxes::show(const std::wstring &text) const
{
    MessageBoxW(owner_, text.c_str(), utf16FromUtf8(identity::kAppTitle).c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace voltrane::win32
