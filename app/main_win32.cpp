// The program's entry on Windows: the single-copy guard, then the main
// window and its event loop.
#include "guard/instanceguard.h"
#include "guard/instanceguard_win32.h"
#include "identity/identity.h"
#include "ui/win32/comapartment.h"
#include "ui/win32/mainform.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand)
{
    using namespace voltrane;
    using guard::InstanceProbe;
    // The installer's request before it removes or replaces the program's
    // files (where no Restart Manager asks the program itself): the running
    // copy closes, a starting one too, and this start ends once they have;
    // with 1 when a copy is left that could not be closed.
    if (lstrcmpiW(commandLine, L"/close") == 0)
        return guard::CloseRunningCopy(identity::kMarkerName) ? 0 : 1;
    const std::wstring title = win32::utf16FromUtf8(identity::kAppTitle);
    const InstanceProbe probe = guard::FindRunningInstance(identity::kMarkerName);
    switch (probe.state) {
    case InstanceProbe::State::Failed:
        // Without the marker the program could not keep to one copy: it says
        // why and ends with a code a script can see.
        MessageBoxW(nullptr, win32::utf16FromUtf8(probe.errorText).c_str(), title.c_str(), MB_OK);
        return 1;
    case InstanceProbe::State::HandedOver:
        return 0;
    default:
        break;
    }

    // Up to here only kernel32 and user32 were needed: a second copy has
    // ended already. The common controls (comctl32, loaded by this first
    // call) are the first copy's; COM waits until its window is painted.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    int exitCode = 1;
    try {
        win32::TMainForm window(instance);
        exitCode = window.run(showCommand);
    } catch (const std::exception &e) {
        MessageBoxW(nullptr, win32::utf16FromUtf8(e.what()).c_str(), title.c_str(), MB_ICONERROR | MB_OK);
    }
    win32::leaveComApartment();
    return exitCode;
}
