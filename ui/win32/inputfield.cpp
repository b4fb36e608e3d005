#include "ui/win32/inputfield.h"

#include "form/keyfilter.h"
#include "ui/win32/tooltips.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <windowsx.h>

namespace voltrane::win32 {

namespace {

constexpr UINT_PTR kEditSubclass = 1;

}  // namespace

InputField::InputField(HWND edit, form::Control id, std::u32string text, const char32_t &separator,
                       FieldFonts &fonts, std::function<void(LPARAM)> contextMenu)
    : edit_(edit), id_(id), separator_(separator), fonts_(fonts), contextMenu_(std::move(contextMenu)),
      text_(std::move(text)),
      // Until the flow hands the fitted one: the whole text at the design size.
      view_(form::makeInputView(id, text_, {}))
{
    setMargins();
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
    // Whatever the control scrolled of the drawing is drawn again.
    InvalidateRect(edit_, nullptr, FALSE);
}

bool InputField::focused() const
{
    return GetFocus() == edit_;
}

void InputField::setMargins()
{
    // The focused text keeps the margin from the frame the drawing's ink keeps.
    const int margin = scaled(form::kResultInkMargin, fonts_.dpi());
    SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
}

form::FieldMetrics InputField::metrics() const
{
    return fieldMetrics(edit_, fonts_);
}

void InputField::setDpi()
{
    laidOut_ = false;
    setMargins();
}

void InputField::showView(const form::InputView &view)
{
    const bool newTip = view.toolTip != view_.toolTip;
    view_ = view;
    laidOut_ = false;
    if (newTip) {
        const std::wstring tip = utf16(view_.toolTip);
        ToolTipTool(hoverTip_, GetParent(edit_), edit_).setText(tip);
        ToolTipTool(focusTip_, GetParent(edit_), edit_).setText(tip);
    }
    if (focusTipShown_ && !view_.toolTipOnFocus)
        hideFocusToolTip();
    if (!focused())
        InvalidateRect(edit_, nullptr, FALSE);
}

const FittedLayout &InputField::layOut() const
{
    RECT client{};
    GetClientRect(edit_, &client);
    if (laidOut_ && laidOutHeight_ == client.bottom)
        return layout_;
    layout_ = layOutFitted(view_.fit, view_.inkLeft, client.bottom, fonts_);
    laidOut_ = true;
    laidOutHeight_ = client.bottom;
    return layout_;
}

void InputField::paint()
{
    PAINTSTRUCT paintStruct{};
    HDC dc = BeginPaint(edit_, &paintStruct);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(edit_, &client);
    // The colours the control would draw in (the window's WM_CTLCOLOREDIT
    // sets the text's).
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(edit_), WM_CTLCOLOREDIT,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit_)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    drawFitted(dc, layOut());
    EndPaint(edit_, &paintStruct);
}

void InputField::addToolTips(HWND hover, HWND focus)
{
    hoverTip_ = hover;
    focusTip_ = focus;
    const std::wstring tip = utf16(view_.toolTip);
    ToolTipTool(hoverTip_, GetParent(edit_), edit_).add(TTF_IDISHWND | TTF_SUBCLASS, tip);
    ToolTipTool(focusTip_, GetParent(edit_), edit_).add(TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE, tip);
}

void InputField::showFocusToolTip()
{
    if (!focusTip_)
        return;
    ToolTipTool(focusTip_, GetParent(edit_), edit_).showBeside(edit_, fonts_.dpi(), hoverTip_);
    focusTipShown_ = true;
}

void InputField::hideFocusToolTip()
{
    if (!focusTip_ || !focusTipShown_)
        return;
    ToolTipTool(focusTip_, GetParent(edit_), edit_).hide();
    focusTipShown_ = false;
}

LRESULT InputField::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR: {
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
        break;
    }
    case WM_CONTEXTMENU:
        if (contextMenu_) {
            // (The menu takes the focus to the field, if it was not there,
            // as a click does.)
            pointing_ = true;
            contextMenu_(lParam);
            pointing_ = false;
            return 0;
        }
        break;
    case WM_PAINT:
        if (!focused()) {
            paint();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (!focused())
            return TRUE;  // painted whole in WM_PAINT
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The next key, Escape among them, takes the focus tooltip away.
        hideFocusToolTip();
        break;
    case WM_SETFOCUS: {
        const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
        // From the drawing to the control's own.
        InvalidateRect(edit_, nullptr, TRUE);
        if (view_.toolTipOnFocus && focusFromKeyboard(edit_, reinterpret_cast<HWND>(wParam), pointing_))
            showFocusToolTip();
        return result;
    }
    case WM_KILLFOCUS: {
        hideFocusToolTip();
        const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
        // The caret to the start, and the control's scrolling with it: the
        // next edit starts from the first character. The drawing shows the
        // view meanwhile.
        SendMessageW(edit_, EM_SETSEL, 0, 0);
        SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
        InvalidateRect(edit_, nullptr, FALSE);
        return result;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The press that brings the focus was aimed at the drawing, which
        // may be at a smaller size and placed otherwise than the control's
        // text: its caret goes where it pointed.
        const bool fromDrawing = message == WM_LBUTTONDOWN && !focused();
        const int index = fromDrawing ? layOut().indexAt(GET_X_LPARAM(lParam), GetWindowTextLengthW(edit_)) : 0;
        pointing_ = true;
        const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
        pointing_ = false;
        if (fromDrawing && focused())
            SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(index), index);
        return result;
    }
    default:
        break;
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
