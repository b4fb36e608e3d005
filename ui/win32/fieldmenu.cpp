#include "ui/win32/fieldmenu.h"

#include "form/mainformtable.h"
#include "ui/win32/win32util.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

namespace voltrane::win32 {

namespace {

// The edit fields' context menu: the edit control's own items, then the
// design's copy. An item's id is its place in the list plus one (0 is
// TrackPopupMenu's "dismissed"); an edit item sends its message to the field.
enum class FieldMenuEnabled { Always, CanUndo, Selected, WritableSelected, CanPaste, NotAllSelected };
struct FieldMenuItem {
    const wchar_t *caption;  // empty: a separator; null: the design's copy, captioned by the form layer
    UINT message;            // 0: the design's copy
    LPARAM lParam;
    FieldMenuEnabled enabled;
};
constexpr FieldMenuItem kFieldMenu[] = {
    {L"&Отменить", EM_UNDO, 0, FieldMenuEnabled::CanUndo},
    {L"", 0, 0, FieldMenuEnabled::Always},
    {L"Вы&резать", WM_CUT, 0, FieldMenuEnabled::WritableSelected},
    {L"&Копировать", WM_COPY, 0, FieldMenuEnabled::Selected},
    {L"Вст&авить", WM_PASTE, 0, FieldMenuEnabled::CanPaste},
    {L"&Удалить", WM_CLEAR, 0, FieldMenuEnabled::WritableSelected},
    {L"", 0, 0, FieldMenuEnabled::Always},
    {L"Выделить &все", EM_SETSEL, -1, FieldMenuEnabled::NotAllSelected},
    {L"", 0, 0, FieldMenuEnabled::Always},
    {nullptr, 0, 0, FieldMenuEnabled::Always},
};

struct MenuDeleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

// The clipboard's plain text ends its lines with CR LF.
std::wstring withCrLf(const std::wstring &text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (wchar_t c : text) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

// Where the keyboard's menu opens: below the caret, which the focused field
// shows where its text is drawn; the field's middle if it has none.
POINT belowCaret(HWND field)
{
    RECT rect{};
    GetWindowRect(field, &rect);
    POINT caret{};
    if (GetFocus() != field || !GetCaretPos(&caret))
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
    caret.y += font ? lineHeight(font) : 0;
    ClientToScreen(field, &caret);
    caret.x = std::max<LONG>(rect.left, std::min<LONG>(caret.x, rect.right));
    caret.y = std::max<LONG>(rect.top, std::min<LONG>(caret.y, rect.bottom));
    return caret;
}

}  // namespace

void showFieldMenu(HWND field, LPARAM at, const std::function<void()> &copyDesign)
{
    // As the edit control does: the focus first, then the menu where the
    // mouse is, or at the caret for the keyboard (Shift+F10, the menu key).
    if (GetFocus() != field)
        SetFocus(field);
    POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1)
        where = belowCaret(field);
    DWORD start = 0, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool selected = start != end;
    const bool writable = !(GetWindowLongW(field, GWL_STYLE) & ES_READONLY);
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(field));
    const auto enabled = [&](FieldMenuEnabled when) {
        switch (when) {
        case FieldMenuEnabled::CanUndo: return writable && SendMessageW(field, EM_CANUNDO, 0, 0) != 0;
        case FieldMenuEnabled::Selected: return selected;
        case FieldMenuEnabled::WritableSelected: return writable && selected;
        case FieldMenuEnabled::CanPaste: return writable && IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
        case FieldMenuEnabled::NotAllSelected: return start != 0 || end != length;
        case FieldMenuEnabled::Always: break;
        }
        return true;
    };

    MenuHandle menu(CreatePopupMenu());
    if (!menu)
        return;
    const std::wstring copyCaption = utf16FromUtf8(form::markedCaption(form::kCopyDesign));
    for (std::size_t i = 0; i < std::size(kFieldMenu); ++i) {
        const FieldMenuItem &item = kFieldMenu[i];
        if (item.caption && !*item.caption)
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu.get(), MF_STRING | (enabled(item.enabled) ? MF_ENABLED : MF_GRAYED), i + 1,
                        item.caption ? item.caption : copyCaption.c_str());
    }

    const auto chosen = static_cast<std::size_t>(TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, where.x, where.y, 0, GetParent(field), nullptr));
    if (chosen == 0 || chosen > std::size(kFieldMenu))
        return;  // dismissed
    const FieldMenuItem &item = kFieldMenu[chosen - 1];
    if (item.message)
        SendMessageW(field, item.message, 0, item.lParam);
    else
        copyDesign();
}

bool isCopyDesignKey(const MSG &message, HWND window)
{
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const form::KeyChord &keys = form::kCopyDesign.keys;
    return message.message == WM_KEYDOWN && message.wParam == static_cast<WPARAM>(keys.key)
           && down(VK_CONTROL) == keys.control && down(VK_SHIFT) == keys.shift && down(VK_MENU) == keys.alt
           && (message.hwnd == window || IsChild(window, message.hwnd));
}

void copyToClipboard(HWND owner, const std::wstring &text)
{
    const std::wstring lines = withCrLf(text);
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *locked = GlobalLock(memory)) {
            std::memcpy(locked, lines.c_str(), bytes);
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

}  // namespace voltrane::win32
