// The program's entry on Windows: the single-copy guard, then the main
// window and its event loop.
#include "apptitle.h"
#include "instanceguard.h"
#include "mainwindow.h"
#include "win32util.h"

#include <commctrl.h>
#include <objbase.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    using namespace voltrane;
    using namespace voltrane::win32;
    const std::wstring title = wideFromUtf8(kAppTitle);
    InstanceCheck check = FindRunningInstance(title.c_str(), L"VoltraneMapKelvor");
    switch (check.state) {
    case InstanceCheck::State::Failed:
        // Without the marker the program could not keep to one copy: it says
        // why and ends with a code a script can see.
        MessageBoxW(nullptr, check.errorText.c_str(), title.c_str(), MB_OK);
        return 1;
    case InstanceCheck::State::HandedOver:
        return 0;
    case InstanceCheck::State::First:
        break;
    }

    // The imaging component (the picture) and the shell (the link) are COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    int exitCode = 1;
    try {
        MainWindow window(instance);
        exitCode = window.run(showCommand);
    } catch (const std::exception &e) {
        MessageBoxW(nullptr, wideFromUtf8(e.what()).c_str(), title.c_str(), MB_ICONERROR | MB_OK);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
