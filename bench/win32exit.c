/* The floor for a second start under Wine: a Win32 program that ends at
 * once, built as voltrane.exe is. A second copy of Voltrane does more only
 * by its decision (a named mapping, FindWindowW, PostMessageW,
 * SetForegroundWindow). */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;
    return 0;
}
