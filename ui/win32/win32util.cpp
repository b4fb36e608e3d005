/*
 * Answers the window code's questions about text, density, fonts and placement by wrapping Win32
 * calls, with a fallback value wherever a call can fail. Strings pass through UTF-16 at the system
 * boundary, and pixel sizes given at 96 dpi pass through `scaled`. Functions newer than the oldest
 * supported system are looked up at run time, with an older call behind them. The text
 * measurements share one memory device context per thread, so they need no window.
 */
#include "ui/win32/win32util.h"

#include "calc/text.h"

#include <algorithm>

namespace voltrane::win32 {

namespace {

// Looks a function up at run time, so that the program still starts on a
// system that lacks it.
template <typename Function>
Function systemFunction(const wchar_t *module, const char *name)
{
    // Finds only a module already loaded in the process and takes no reference to it, so there is
    // nothing to free. A null result sends the caller to its older call.
    HMODULE handle = GetModuleHandleW(module);
    if (!handle)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
}

}  // namespace

std::wstring utf16(std::u32string_view text)
{
    const std::u16string utf16 = toUtf16(text);
    return std::wstring(reinterpret_cast<const wchar_t *>(utf16.data()), utf16.size());
}

std::wstring utf16FromUtf8(std::string_view utf8)
{
    return utf16(fromUtf8(utf8));
}

std::u32string utf32(std::wstring_view text)
{
    return voltrane::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), text.size()));
}

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One extra place for the terminator that GetWindowTextW writes. The reported length may
    // exceed the real one, so the text is cut to the count copied: for five characters, a buffer
    // of six is cut back to five.
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

UINT windowDpi(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
    // Looked up once, at the first call; a null result is kept as well, so later calls go straight
    // to the fallback.
    static const auto getDpiForWindow = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

int scaled(int pixelsAt96, UINT dpi)
{
    return form::scaled(pixelsAt96, static_cast<int>(dpi));
}

RECT windowRectForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustFn = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = systemFunction<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&client, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

FontHandle createFont(const char *family, int pixelSizeAt96, bool bold, UINT dpi)
{
    // A negative height asks for the em height, which is what a font's
    // pixel size means.
    return FontHandle(CreateFontW(-scaled(pixelSizeAt96, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                  FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, utf16FromUtf8(family).c_str()));
}

FontHandle createFont(const form::FontDesign &font, UINT dpi)
{
    return createFont(font.family, font.pixelSize, font.bold, dpi);
}

HDC measuringDc()
{
    // Compatible with the screen, made at the first measurement and kept
    // for the rest of the program (only the window's thread measures).
    thread_local const HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

POINT clientOrigin(HWND window)
{
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    // The client area's own (0, 0) in screen coordinates; less the outer corner it gives the
    // frame's left and top thickness.
    ClientToScreen(window, &origin);
    return {origin.x - outer.left, origin.y - outer.top};
}

SIZE textExtent(HFONT font, std::wstring_view text)
{
    SIZE size{0, 0};
    MeasuringDc dc(measuringDc(), font);
    if (dc.get() && !text.empty())
        GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
}

Ink inkExtent(HDC dc, std::wstring_view text)
{
    Ink ink;
    SIZE size{0, 0};
    if (!dc || text.empty() || !GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size))
        return ink;
    ink.width = size.cx;
    // The bearings of outline fonts; a bitmap font's ink fills its cells.
    ABC first{}, last{};
    if (GetCharABCWidthsW(dc, text.front(), text.front(), &first)
        && GetCharABCWidthsW(dc, text.back(), text.back(), &last)) {
        ink.left = first.abcA;
        // With an extent of 50, a left bearing of -2 and a right bearing of 1, the ink starts at
        // -2 and is 50 - (-2 + 1) = 51 wide, ending at 49.
        ink.width -= first.abcA + last.abcC;
    }
    return ink;
}

Ink inkExtent(HFONT font, std::wstring_view text)
{
    MeasuringDc dc(measuringDc(), font);
    return inkExtent(dc.get(), text);
}

int lineHeight(HFONT font)
{
    TEXTMETRICW metrics{};
    MeasuringDc dc(measuringDc(), font);
    if (!dc.get() || !GetTextMetricsW(dc.get(), &metrics))
        return 0;
    return metrics.tmHeight + metrics.tmExternalLeading;
}

void centreOverOwner(HWND dialog, HWND owner)
{
    RECT ownerRect{}, rect{};
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int left = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    int top = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT &work = monitor.rcWork;
        // The maximum is applied last, so a dialog wider than the work area keeps its left edge
        // visible: in a work area from 0 to 1000, a width of 1200 gives at most -200, then 0. The
        // top edge follows the same rule.
        left = std::max<int>(work.left, std::min<int>(left, work.right - width));
        top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
    }
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

char32_t userDecimalSeparator()
{
    wchar_t buffer[8] = {};  // the setting holds at most three characters
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
    // The count includes the terminator: 0 means the call failed, 1 an empty setting.
    if (length <= 1)
        return U'.';
    const std::u32string separator = utf32(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
    return separator.empty() ? U'.' : separator.front();
}

}  // namespace voltrane::win32
