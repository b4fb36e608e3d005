/* The floor for a second start that asks anything of the window system:
 * a Win32 program that loads user32, looks for a window by its title
 * (FindWindowW, as Voltrane's second copy does first) and ends. Under Wine
 * loading user32 is most of a second copy's cost. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;
    return FindWindowW(NULL, L"win32 floor") ? 1 : 0;
}
