#include "ui/win32/aboutform.h"

#include "form/aboutform.h"
#include "ui/win32/annotations.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

namespace voltrane::win32 {

namespace {

constexpr int kMemoId = 100;
constexpr int kLinkId = 101;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;
constexpr UINT_PTR kChildSubclass = 1;

struct AboutState {
    HWND owner = nullptr;
    HWND memo = nullptr;
    HWND link = nullptr;
    FontHandle windowFont;
    FontHandle memoFont;
    FontHandle linkFont;
    Annotations annotations;
    bool hovering = false;
};

// For screen readers the memo's text is named (its lines are its value),
// and the label is a link, and says where it leads. (The service's start
// enters COM's apartment, as the link's ShellExecuteW needs it too.)
void describeForAssistiveTechnology(AboutState &state)
{
    if (!state.annotations.start())
        return;
    state.annotations.setName(state.memo, utf16FromUtf8(form::kAboutMemoName));
    state.annotations.setRole(state.link, ROLE_SYSTEM_LINK);
    state.annotations.setDescription(state.link, utf16(form::aboutLinkDescription()));
}

// The dialog from a template in memory: no controls (they are created at
// their pixel positions, scaled to the density), just the style and caption.
std::vector<WORD> dialogTemplate()
{
    std::vector<WORD> words = {
        LOWORD(kDialogStyle), HIWORD(kDialogStyle), LOWORD(kDialogExStyle), HIWORD(kDialogExStyle),
        0,           // no controls
        0, 0, 0, 0,  // placed and sized once the density is known
        0,           // no menu
        0,           // the standard dialog class
    };
    for (wchar_t c : utf16FromUtf8(form::kAboutCaption))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    return words;
}

void layOut(HWND dialog, AboutState &state, UINT dpi)
{
    FontHandle oldWindowFont = std::move(state.windowFont);
    FontHandle oldMemoFont = std::move(state.memoFont);
    FontHandle oldLinkFont = std::move(state.linkFont);
    state.windowFont = createFont(form::kAboutWindowFont, dpi);
    state.memoFont = createFont(form::kAboutMemoFont, dpi);
    state.linkFont = createFont(form::kAboutLinkFont, dpi);
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state.windowFont.get()), FALSE);
    SendMessageW(state.memo, WM_SETFONT, reinterpret_cast<WPARAM>(state.memoFont.get()), FALSE);
    SendMessageW(state.link, WM_SETFONT, reinterpret_cast<WPARAM>(state.linkFont.get()), FALSE);

    const SIZE linkText = textExtent(state.linkFont.get(), windowText(state.link));
    const form::AboutLayout layout =
        form::layOutAboutForm(static_cast<int>(dpi), lineHeight(state.memoFont.get()), linkText.cx,
                              lineHeight(state.linkFont.get()));
    SetWindowPos(state.memo, nullptr, layout.memo.left, layout.memo.top, layout.memo.width, layout.memo.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(state.memo, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SetWindowPos(state.link, nullptr, layout.link.left, layout.link.top, layout.link.width, layout.link.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{0, 0, layout.client.width, layout.client.height};
    const RECT frame = windowRectForClient(client, kDialogStyle, kDialogExStyle, dpi);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK childProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto *state = reinterpret_cast<AboutState *>(data);
    switch (message) {
    case WM_GETDLGCODE:
        if (child == state->memo) {
            // Key preview: the window sees Escape and Enter before the text
            // does, and Tab into it selects nothing.
            return DefSubclassProc(child, message, wParam, lParam)
                & ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_HASSETSEL);
        }
        break;
    case WM_MOUSEMOVE:
        // LblProgSiteMouseEnter: the hand and blue.
        if (child == state->link && !state->hovering) {
            state->hovering = true;
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = child;
            TrackMouseEvent(&track);
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            InvalidateRect(child, nullptr, TRUE);
        }
        break;
    case WM_MOUSELEAVE:
        // LblProgSiteMouseLeave: the arrow and black again.
        if (child == state->link) {
            state->hovering = false;
            InvalidateRect(child, nullptr, TRUE);
        }
        break;
    case WM_SETCURSOR:
        if (child == state->link) {
            SetCursor(LoadCursorW(nullptr, state->hovering ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(child, childProc, kChildSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(child, message, wParam, lParam);
}

INT_PTR onInitDialog(HWND dialog, AboutState &state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    std::wstring memoText;
    for (wchar_t c : utf16(form::aboutMemoText())) {
        if (c == L'\n')
            memoText += L'\r';
        memoText += c;
    }
    // MemoLicense: read-only, borderless, first in the tab order.
    state.memo = CreateWindowExW(0, L"EDIT", memoText.c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY, 0, 0, 0, 0,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), instance, nullptr);
    // LblProgSite: a label that reports clicks (SS_NOTIFY).
    state.link = CreateWindowExW(0, L"STATIC", utf16(form::aboutLinkText()).c_str(),
                                 WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0, 0, 0, 0,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLinkId)), instance, nullptr);
    if (!state.memo || !state.link) {
        EndDialog(dialog, IDCANCEL);
        return FALSE;
    }
    SetWindowSubclass(state.memo, childProc, kChildSubclass, reinterpret_cast<DWORD_PTR>(&state));
    SetWindowSubclass(state.link, childProc, kChildSubclass, reinterpret_cast<DWORD_PTR>(&state));
    describeForAssistiveTechnology(state);
    layOut(dialog, state, windowDpi(dialog));
    centreOverOwner(dialog, state.owner);
    SetFocus(state.memo);
    SendMessageW(state.memo, EM_SETSEL, 0, 0);
    return FALSE;  // the focus is set
}

INT_PTR handle(HWND dialog, AboutState &state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:  // Escape, the close button, the system menu
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDOK:  // Enter: nothing
            return TRUE;
        case kLinkId:
            // LblProgSiteClick: the browser opens the site; a failure is not reported.
            if (HIWORD(wParam) == STN_CLICKED)
                ShellExecuteW(dialog, L"open", utf16FromUtf8(form::siteUrl()).c_str(), nullptr, nullptr,
                              SW_SHOWNORMAL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        state.annotations.forget();
        return FALSE;
    // The same pair of the system's colours as the main window: the
    // scheme's text on the scheme's window colour. The link at rest is drawn
    // as the text around it (its designed black is the standard scheme's
    // text colour, and would vanish on a dark scheme); hovered, it turns to
    // its designed blue.
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const bool hoveredLink = reinterpret_cast<HWND>(lParam) == state.link && state.hovering;
        SetTextColor(dc, hoveredLink ? colorRef(form::kLinkHoverColour) : GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DPICHANGED: {
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        layOut(dialog, state, HIWORD(wParam));
        SetWindowPos(dialog, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

void showAboutForm(HWND owner, HINSTANCE instance)
{
    // Every click makes a fresh window, gone when the modal run returns.
    AboutState state;
    state.owner = owner;
    const std::vector<WORD> words = dialogTemplate();
    DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner,
                            stateDialogProc<AboutState, onInitDialog, handle>, reinterpret_cast<LPARAM>(&state));
}

}  // namespace voltrane::win32
