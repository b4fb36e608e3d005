/* The floor for a Win32 window with our controls: as many standard controls
 * of the same kinds as Voltrane's window holds (19 labels, 19 edit fields,
 * 3 push buttons, 2 group boxes, a static for the picture), from the same
 * control library (the common controls 6, which bench/win32controls.manifest
 * asks for, as Voltrane's manifest does), in one font, at fixed places in a
 * grid, with a dialog's keyboard. Nothing is measured, computed or drawn
 * by the program itself: what is left between this and Voltrane is
 * Voltrane's own work. */
#include <windows.h>
#include <commctrl.h>

static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void add(HWND window, HINSTANCE instance, HFONT font, const wchar_t *windowClass, const wchar_t *text,
                DWORD style, DWORD exStyle, int x, int y, int width, int height)
{
    static int id = 100;
    HWND child = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                 window, (HMENU)(INT_PTR)id++, instance, NULL);
    if (child)
        SendMessageW(child, WM_SETFONT, (WPARAM)font, FALSE);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    (void)previous;
    (void)commandLine;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"Win32Controls";
    if (!RegisterClassW(&windowClass))
        return 1;
    HWND window = CreateWindowW(L"Win32Controls", L"win32 controls", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, 787, 436, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Verdana");
    /* Each field after its label, as Voltrane creates them. */
    for (int i = 0; i < 19; ++i) {
        const int x = 10 + (i / 10) * 390, y = 10 + (i % 10) * 32;
        add(window, instance, font, L"STATIC", L"Входное напряжение, В", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, x, y + 4,
            230, 18);
        add(window, instance, font, L"EDIT", L"12,5", WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, WS_EX_CLIENTEDGE,
            x + 240, y, 100, 26);
    }
    for (int i = 0; i < 3; ++i)
        add(window, instance, font, L"BUTTON", L"Рассчитать", WS_TABSTOP | BS_PUSHBUTTON, 0, 10 + i * 130, 360,
            120, 30);
    add(window, instance, font, L"STATIC", L"", SS_OWNERDRAW, 0, 600, 340, 151, 60);
    for (int i = 0; i < 2; ++i)
        add(window, instance, font, L"BUTTON", L"Расчёт", BS_GROUPBOX, 0, 4 + i * 390, 2, 380, 350);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
