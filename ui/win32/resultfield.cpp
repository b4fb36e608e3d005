#include "ui/win32/resultfield.h"

#include "ui/win32/tooltips.h"
#include "ui/win32/fieldmarks.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <algorithm>

namespace voltrane::win32 {

namespace {

// Subclass ids: the field's own, and the group box's (one per field there,
// so that each field draws its own mark).
constexpr UINT_PTR kEditSubclass = 3;
constexpr UINT_PTR kGroupBoxSubclassBase = 100;
// The tools of the mark on the main window (not windows of their own).
constexpr UINT_PTR kMarkToolBase = 0x4000;

// A field's rectangle in its parent's client area.
form::Rect inParent(HWND field)
{
    RECT rect{};
    GetWindowRect(field, &rect);
    MapWindowPoints(nullptr, GetParent(field), reinterpret_cast<POINT *>(&rect), 2);
    return form::Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

bool isMouseMessage(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK
           || message == WM_MOUSEMOVE || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP
           || message == WM_MBUTTONDOWN;
}

// What can change the text, the selection or the caret of an edit control,
// or scroll it.
bool movesTheEdit(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SETTEXT:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case EM_SCROLLCARET:
    case WM_SETFOCUS:
    case WM_TIMER:
    case WM_CAPTURECHANGED:
    case WM_IME_CHAR:
        return true;
    default:
        return isMouseMessage(message);
    }
}

// Marks the messages sent while it lives as the field's own, which it
// follows once itself (handle() leaves them alone); nested, the outer one
// ends the mark.
class Following {
public:
    explicit Following(bool &following) : following_(following), outermost_(!following) { following_ = true; }
    ~Following()
    {
        if (outermost_)
            following_ = false;
    }
    Following(const Following &) = delete;
    Following &operator=(const Following &) = delete;
    // Whether this is the outer one, which follows the field once it ends.
    bool outermost() const { return outermost_; }

private:
    bool &following_;
    bool outermost_;
};

}  // namespace

ResultField::ResultField(HWND edit, form::Control id, HWND groupBox, FieldFonts &fonts, std::wstring text,
                         std::function<void(LPARAM)> contextMenu)
    : edit_(edit), id_(id), groupBox_(groupBox), dpi_(fonts.dpi()), fonts_(fonts),
      contextMenu_(std::move(contextMenu)),
      fontSent_(fonts.at(form::kControlFont.pixelSize)), held_(std::move(text)), heldKnown_(true)
{
    // The margins go with the font the field was made with: a result that
    // fits at the design size never sends the control another.
    const int margin = scaled(form::kResultInkMargin, dpi_);
    SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    SetWindowSubclass(edit_, editProc, kEditSubclass, reinterpret_cast<DWORD_PTR>(this));
    if (groupBox_)
        SetWindowSubclass(groupBox_, groupBoxProc, groupBoxSubclass(), reinterpret_cast<DWORD_PTR>(this));
}

ResultField::~ResultField()
{
    if (IsWindow(edit_))
        RemoveWindowSubclass(edit_, editProc, kEditSubclass);
    if (groupBox_ && IsWindow(groupBox_))
        RemoveWindowSubclass(groupBox_, groupBoxProc, groupBoxSubclass());
}

UINT_PTR ResultField::markToolId() const
{
    return kMarkToolBase + static_cast<UINT_PTR>(id_);
}

UINT_PTR ResultField::groupBoxSubclass() const
{
    return kGroupBoxSubclassBase + static_cast<UINT_PTR>(id_);
}

void ResultField::sendFont(HFONT font)
{
    if (font == fontSent_)
        return;
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    fontSent_ = font;
    const int margin = scaled(form::kResultInkMargin, dpi_);
    SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
}

const std::wstring &ResultField::heldText() const
{
    if (!heldKnown_) {
        held_ = windowText(edit_);
        heldKnown_ = true;
    }
    return held_;
}

void ResultField::textChanged()
{
    if (!writing_)
        heldKnown_ = false;
}

bool ResultField::focused() const
{
    return GetFocus() == edit_;
}

std::wstring ResultField::toolTipText() const
{
    return utf16(view_.toolTip);
}

RECT ResultField::markRect() const
{
    if (!view_.mark && !view_.notesMark)
        return RECT{};
    const form::Rect field = inParent(edit_);
    const int dpi = static_cast<int>(dpi_);
    const form::Rect b = view_.mark ? form::warningMarkBeside(field, dpi).bounds : form::notesMarkBeside(field, dpi).bounds;
    return RECT{b.left, b.top, b.right(), b.bottom()};
}

bool ResultField::hasTool(UINT_PTR tool) const
{
    return tool == reinterpret_cast<UINT_PTR>(edit_) || tool == markToolId();
}

form::ResultMetrics ResultField::metrics() const
{
    return fieldMetrics(edit_, fonts_);
}

void ResultField::setDpi()
{
    dpi_ = fonts_.dpi();
    laidOut_ = false;
    // The design size stands in until the view fitted at the new density comes.
    sendFont(fonts_.at(form::kControlFont.pixelSize));
}

void ResultField::showView(const form::ResultView &view)
{
    view_ = view;
    laidOut_ = false;
    {
        // The control's own messages here are followed once, below, not
        // each on its own.
        const Following following(following_);
        if (view_.state != form::ResultState::TypedOver) {
            std::wstring text = utf16(view_.text);
            if (heldText() != text) {
                // The program's write, not the user's edit.
                writing_ = true;
                SetWindowTextW(edit_, text.c_str());
                writing_ = false;
                held_ = std::move(text);
                // The start (sign and leading digits) is where the caret
                // waits: where an edit control's WM_SETTEXT leaves it, the
                // text scrolled to it.
            }
        }
        // The edit control works in the fitted font too: its caret is a line
        // of it high, and its positions of the characters are what a click
        // maps to.
        sendFont(fonts_.at(view_.fit.pixelSize));
    }
    updateToolTips();
    invalidateMark();
    InvalidateRect(edit_, nullptr, TRUE);
    if (focused())
        placeCaret(layOut());
    if (focusTipShown_ && !view_.toolTipOnFocus)
        hideFocusToolTip();
}

const FittedLayout &ResultField::layOut() const
{
    // Measured once per view, density and height: every paint, caret
    // move and click asks for it.
    RECT client{};
    GetClientRect(edit_, &client);
    if (laidOut_ && laidOutHeight_ == client.bottom)
        return layout_;
    layout_ = layOutFitted(view_.fit, view_.inkLeft, client.bottom, fonts_);
    laidOut_ = true;
    laidOutHeight_ = client.bottom;
    return layout_;
}

LPARAM ResultField::toEditPosition(LPARAM drawn) const
{
    const FittedLayout layout = layOut();
    const int x = static_cast<short>(LOWORD(drawn));
    const int length = static_cast<int>(GetWindowTextLengthW(edit_));
    const int index = layout.indexAt(x, length);
    // The edit control's own x of that character (past the last: the end
    // of the last one, as EM_POSFROMCHAR gives).
    LRESULT position = SendMessageW(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(std::min(index, length)), 0);
    if (position == -1 && length > 0) {
        const LRESULT last = SendMessageW(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
        const std::wstring text = windowText(edit_);
        position = MAKELPARAM(static_cast<short>(LOWORD(last)) + textExtent(layout.font, text.substr(length - 1)).cx,
                              HIWORD(last));
    }
    if (position == -1)
        return drawn;
    return MAKELPARAM(LOWORD(position), HIWORD(drawn));
}

void ResultField::placeCaret(const FittedLayout &layout)
{
    // The edit control put its caret where its own drawing would have it
    // (when it moved it since we did): that is the caret's character.
    POINT at{};
    if (GetCaretPos(&at) && (at.x != caretSet_.x || at.y != caretSet_.y)) {
        const LRESULT found = SendMessageW(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y));
        if (found != -1)
            caretIndex_ = LOWORD(found);
    }
    DWORD start = 0, end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (caretIndex_ != static_cast<int>(start) && caretIndex_ != static_cast<int>(end))
        caretIndex_ = static_cast<int>(end);
    caretSet_ = POINT{layout.drawnX(caretIndex_), layout.y};
    SetCaretPos(caretSet_.x, caretSet_.y);
}

void ResultField::followEdit()
{
    // (A change of the text came to the flow through the window's EN_CHANGE,
    // and its view is here already.)
    InvalidateRect(edit_, nullptr, FALSE);
    if (focused())
        placeCaret(layOut());
}

void ResultField::paint()
{
    PAINTSTRUCT paintStruct{};
    HDC dc = BeginPaint(edit_, &paintStruct);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(edit_, &client);
    // The colours the field would have (the window's WM_CTLCOLOREDIT).
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(edit_), WM_CTLCOLOREDIT,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit_)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    const FittedLayout layout = layOut();
    if (!layout.shown.empty() && layout.font) {
        HGDIOBJ previous = SelectObject(dc, layout.font);
        SetBkMode(dc, TRANSPARENT);
        if ((focused() ? view_.focusedInk : view_.ink) == form::ResultInk::Grey)
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        TextOutW(dc, layout.x, layout.y, layout.shown.c_str(), static_cast<int>(layout.shown.size()));
        DWORD start = 0, end = 0;
        SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (focused() && start != end) {
            // The selection over the drawn text, in the scheme's highlight.
            const int left = layout.drawnX(static_cast<int>(start));
            const int right = layout.drawnX(static_cast<int>(end));
            const RECT selected{left, layout.y, std::max(right, left + 1), layout.y + layout.lineHeight};
            FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, selected.left, selected.top, selected.right, selected.bottom);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(dc, layout.x, layout.y, layout.shown.c_str(), static_cast<int>(layout.shown.size()));
            RestoreDC(dc, saved);
        }
        SelectObject(dc, previous);
    }
    EndPaint(edit_, &paintStruct);
}

void ResultField::invalidateMark()
{
    // Where it was and where it is: a mark that went leaves the window's colour.
    const RECT now = markRect();
    for (RECT rect : {markShown_, now}) {
        if (IsRectEmpty(&rect) || !groupBox_)
            continue;
        MapWindowPoints(GetParent(edit_), groupBox_, reinterpret_cast<POINT *>(&rect), 2);
        InvalidateRect(groupBox_, &rect, TRUE);
    }
    markShown_ = now;
    ToolTipTool(hoverTip_, GetParent(edit_), markToolId()).setRect(now);
}

void ResultField::paintMark(HWND box)
{
    if (!view_.mark && !view_.notesMark)
        return;
    HDC dc = GetDC(box);
    if (!dc)
        return;
    // In the main window's client coordinates, drawn in the box's, in the
    // scheme's colours.
    POINT boxOrigin{0, 0};
    MapWindowPoints(box, GetParent(edit_), &boxOrigin, 1);
    const POINT origin{-boxOrigin.x, -boxOrigin.y};
    const form::Rect field = inParent(edit_);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF base = GetSysColor(COLOR_WINDOW);
    if (view_.mark)
        drawWarningMark(dc, form::warningMarkBeside(field, static_cast<int>(dpi_)), origin, text, base);
    else
        drawNotesMark(dc, form::notesMarkBeside(field, static_cast<int>(dpi_)), origin, text, base);
    ReleaseDC(box, dc);
}

void ResultField::addToolTips(HWND hover, HWND focus)
{
    hoverTip_ = hover;
    focusTip_ = focus;
    const std::wstring tip = toolTipText();
    if (hoverTip_) {
        // The field, and its mark (on the main window: a group box lets the
        // pointer through).
        ToolTipTool(hoverTip_, GetParent(edit_), edit_).add(TTF_IDISHWND | TTF_SUBCLASS, tip);
        markShown_ = markRect();
        ToolTipTool(hoverTip_, GetParent(edit_), markToolId()).add(TTF_SUBCLASS, tip, markShown_);
    }
    ToolTipTool(focusTip_, GetParent(edit_), edit_).add(TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE, tip);
}

void ResultField::updateToolTips()
{
    const std::wstring tip = toolTipText();
    ToolTipTool(hoverTip_, GetParent(edit_), edit_).setText(tip);
    ToolTipTool(hoverTip_, GetParent(edit_), markToolId()).setText(tip);
    ToolTipTool(focusTip_, GetParent(edit_), edit_).setText(tip);
}

void ResultField::showFocusToolTip()
{
    if (!focusTip_)
        return;
    // Beside the field, clear of a hover's tooltip that shows.
    ToolTipTool(focusTip_, GetParent(edit_), edit_).showBeside(edit_, dpi_, hoverTip_);
    focusTipShown_ = true;
}

void ResultField::hideFocusToolTip()
{
    if (!focusTip_ || !focusTipShown_)
        return;
    ToolTipTool(focusTip_, GetParent(edit_), edit_).hide();
    focusTipShown_ = false;
}

LRESULT ResultField::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;  // painted whole in WM_PAINT
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The next key, Escape among them, takes the focus tooltip away.
        hideFocusToolTip();
        break;
    case WM_KILLFOCUS:
        hideFocusToolTip();
        break;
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
    default:
        break;
    }
    if (isMouseMessage(message) && focused() && message != WM_RBUTTONDOWN && message != WM_RBUTTONUP)
        lParam = toEditPosition(lParam);
    if (!movesTheEdit(message) && message != WM_KILLFOCUS)
        return DefSubclassProc(edit_, message, wParam, lParam);
    bool outermost = false;
    LRESULT result = 0;
    {
        const Following following(following_);
        outermost = following.outermost();
        const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        if (press)
            pointing_ = true;
        result = DefSubclassProc(edit_, message, wParam, lParam);
        if (press)
            pointing_ = false;
    }
    // Every change of the focus, a click's too (which the edit control takes
    // inside its WM_LBUTTONDOWN), draws the view's ink for it: a result
    // typed over keeps the ordinary ink while focused, grey once it is not.
    if (message == WM_KILLFOCUS)
        InvalidateRect(edit_, nullptr, FALSE);
    if (outermost && message != WM_KILLFOCUS) {
        followEdit();
        if (message == WM_SETFOCUS && view_.toolTipOnFocus
            && focusFromKeyboard(edit_, reinterpret_cast<HWND>(wParam), pointing_))
            showFocusToolTip();
    }
    return result;
}

LRESULT CALLBACK ResultField::editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data)
{
    auto *self = reinterpret_cast<ResultField *>(data);
    try {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(edit, editProc, kEditSubclass);
            return DefSubclassProc(edit, message, wParam, lParam);
        }
        return self->handle(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK ResultField::groupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR data)
{
    auto *self = reinterpret_cast<ResultField *>(data);
    try {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(box, groupBoxProc, id);
        } else if (message == WM_PAINT) {
            // The box draws its frame and caption, then the mark goes on it.
            const LRESULT result = DefSubclassProc(box, message, wParam, lParam);
            self->paintMark(box);
            return result;
        }
    } catch (...) {
        return 0;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace voltrane::win32
