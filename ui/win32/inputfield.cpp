#include "ui/win32/inputfield.h"

#include "form/keyfilter.h"
#include "ui/win32/tooltips.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

namespace voltrane::win32 {

namespace {

constexpr UINT_PTR kEditSubclass = 1;

}  // namespace

InputField::InputField(HWND edit, form::Control id, std::u32string text, const char32_t &separator,
                       std::function<void(LPARAM)> contextMenu)
    : edit_(edit), id_(id), separator_(separator), contextMenu_(std::move(contextMenu)), text_(std::move(text))
{
    SetWindowSubclass(edit_, editProc, kEditSubclass, reinterpret_cast<DWORD_PTR>(this));
}

InputField::~InputField()
{
    if (IsWindow(edit_))
        RemoveWindowSubclass(edit_, editProc, kEditSubclass);
}

const std::u32string &InputField::text() const
{
    if (!textKnown_) {
        text_ = utf32(windowText(edit_));
        textKnown_ = true;
    }
    return text_;
}

void InputField::write(const std::u32string &text)
{
    SetWindowTextW(edit_, utf16(text).c_str());
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

void InputField::addToolTip(HWND hover)
{
    ToolTipTool(hover, GetParent(edit_), edit_).add(TTF_IDISHWND | TTF_SUBCLASS, utf16FromUtf8(form::inputHint(id_)));
}

LRESULT InputField::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) {
        const char32_t separator = separator_;
        switch (form::filterTypedCharacter(static_cast<char32_t>(wParam), separator)) {
        case form::KeyDecision::Pass:
            break;
        case form::KeyDecision::Swallow:
            return 0;
        case form::KeyDecision::TypeSeparator: {
            const std::wstring text = utf16(std::u32string(1, separator));
            SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
            return 0;
        }
        }
    } else if (message == WM_CONTEXTMENU && contextMenu_) {
        contextMenu_(lParam);
        return 0;
    }
    return DefSubclassProc(edit_, message, wParam, lParam);
}

LRESULT CALLBACK InputField::editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
{
    try {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(edit, editProc, kEditSubclass);
            return DefSubclassProc(edit, message, wParam, lParam);
        }
        return reinterpret_cast<InputField *>(data)->handle(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

}  // namespace voltrane::win32
