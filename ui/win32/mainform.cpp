#include "ui/win32/mainform.h"

#include "form/keyfilter.h"
#include "identity/identity.h"
#include "resources/windows/resource.h"
#include "ui/win32/aboutform.h"
#include "ui/win32/comapartment.h"
#include "ui/win32/controlids.h"
#include "ui/win32/picture.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace voltrane::win32 {

using form::Control;
using form::ControlKind;

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// Posted once the window is on screen: shows the error boxes of the first run.
constexpr UINT kShowPendingErrors = WM_APP + 1;
// A timer's message comes only when no window has anything left to paint:
// what can wait for the first paint (the tooltips, COM, the screen-reader
// annotations) runs then.
constexpr UINT_PTR kAfterFirstPaintTimer = 1;
constexpr UINT_PTR kInputFieldSubclass = 1;
constexpr UINT_PTR kGroupBoxSubclass = 2;
// The widest a tooltip grows before it breaks a line, at 96 dpi: a stale
// result's note goes on a line of its own below the result.
constexpr int kToolTipWidth = 400;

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

void registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(instance, identity::kMainWindowClass, &windowClass))
        return;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VOLTRANE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VOLTRANE), IMAGE_ICON,
                                                         GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system's window colour, as every label and group box inside uses:
    // one pair of the user's scheme, readable in any of them.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = identity::kMainWindowClass;
    if (!RegisterClassExW(&windowClass))
        throw std::runtime_error("cannot register the main window's class");
}

// Where a control of the table lies in the window's client area at 96 dpi:
// its group's position plus its own.
form::Rect placeInWindow(const form::ControlRow &row)
{
    form::Rect rect = row.rect;
    if (row.parent != Control::MainForm) {
        const form::Rect &group = form::controlRow(row.parent).rect;
        rect.left += group.left;
        rect.top += group.top;
    }
    return rect;
}

// A group box draws its frame and caption only; the window's background
// must show inside it, which the window itself does not paint (it clips its
// children).
LRESULT CALLBACK groupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_ERASEBKGND) {
        RECT client{};
        GetClientRect(box, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
        return TRUE;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, groupBoxProc, kGroupBoxSubclass);
    return DefSubclassProc(box, message, wParam, lParam);
}

std::size_t slot(Control control)
{
    return static_cast<std::size_t>(control);
}

// The table's control a child window is, if it is one.
std::optional<Control> tableControl(HWND window, HWND child)
{
    if (!child || GetParent(child) != window)
        return std::nullopt;
    return controlOfId(GetDlgCtrlID(child));
}

}  // namespace

TMainForm::TMainForm(HINSTANCE instance)
    : instance_(instance), separator_(userDecimalSeparator()), flow_(*this, *this)
{
    registerWindowClass(instance, windowProc);
    // FormCreate: the caption is the application title. The window is made
    // at its size for the system's density, and everything in it in place:
    // under some systems every move of a window costs a round trip.
    dpi_ = windowDpi(nullptr);
    const RECT frame = designFrame();
    CreateWindowExW(kWindowExStyle, identity::kMainWindowClass, utf16FromUtf8(identity::kAppTitle).c_str(), kWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (!window_)
        throw std::runtime_error("cannot create the main window");
    // A monitor of its own density, where the system has them.
    const UINT dpi = windowDpi(window_);
    const bool otherDensity = dpi != dpi_;
    dpi_ = dpi;
    controlFont_ = createFont(form::kControlFont, dpi_);
    windowFont_ = createFont(form::kWindowFont, dpi_);
    resultFonts_.setDpi(dpi_);
    createControls();
    if (otherDensity)
        resizeToDesign(nullptr);
}

TMainForm::~TMainForm()
{
    if (window_)
        DestroyWindow(window_);
}

HWND TMainForm::control(Control control) const
{
    return slot(control) < controls_.size() ? controls_[slot(control)] : nullptr;
}

void TMainForm::createControls()
{
    std::array<bool, form::kControlSlots> created{};
    auto create = [&](Control id) {
        if (!created[slot(id)]) {
            createControl(form::controlRow(id));
            created[slot(id)] = true;
        }
    };
    // Tab follows the order of creation: the tab stops in the table's tab
    // order, each field just after its label, which screen readers take for
    // the field's name.
    for (Control id : form::tabOrder()) {
        if (form::controlRow(id).kind == ControlKind::Edit && form::labelOf(id) != Control::None)
            create(form::labelOf(id));
        create(id);
    }
    // The picture, then the group boxes, which lie under everything in them.
    for (const form::ControlRow &row : form::mainFormControls())
        if (row.kind != ControlKind::GroupBox)
            create(row.id);
    for (const form::ControlRow &row : form::mainFormControls())
        create(row.id);

    for (const form::ControlRow &row : form::mainFormControls())
        if (row.kind == ControlKind::Edit && form::isResultField(row.id))
            results_[slot(row.id)] = std::make_unique<ResultField>(
                control(row.id), row.id, control(row.parent), resultFonts_,
                utf16(form::defaultText(row.id, separator_)),
                [this, edit = control(row.id)](LPARAM at) { showFieldContextMenu(edit, at); });
    // Each result field gets its view when the window is first shown
    // (FormShow): from the first run, or stale.
    showCarryOver(flow_.carryOverState());
}

void TMainForm::createToolTips()
{
    // The whole text of a result is also its tooltip; an input's tooltip is
    // its unit and range.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               instance_, nullptr);
    if (!tooltip_)
        return;
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi_));
    // A result's notes, shown beside it on the keyboard focus: a tooltip of
    // its own, so that a hover elsewhere does not take it away.
    focusTooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                    instance_, nullptr);
    if (focusTooltip_)
        SendMessageW(focusTooltip_, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi_));
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != ControlKind::Edit)
            continue;
        if (ResultField *result = resultField(row.id)) {
            result->addToolTips(tooltip_, focusTooltip_);
            continue;
        }
        std::wstring tip = toolTipText(row.id);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control(row.id));
        tool.lpszText = tip.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    addCarryOverTool();
}

void TMainForm::addCarryOverTool()
{
    // The window relays its own mouse messages to the tooltip (TTF_SUBCLASS):
    // over a disabled button they are the window's. The tool's id is the
    // button's handle, so it is found as the button's tooltip.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(Control::BtnCarryOver));
    const form::Rect rect = placed(form::controlRow(Control::BtnCarryOver));
    tool.rect = RECT{rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
    tool.lpszText = carryOverReason_.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainForm::placeCarryOverTool()
{
    if (!tooltip_)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(Control::BtnCarryOver));
    const form::Rect rect = placed(form::controlRow(Control::BtnCarryOver));
    tool.rect = RECT{rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainForm::showCarryOver(const form::CarryOverState &state)
{
    HWND button = control(Control::BtnCarryOver);
    if (!state.enabled && GetFocus() == button) {
        // A disabled window keeps the focus it has: it goes on to the next stop.
        if (HWND next = GetNextDlgTabItem(window_, button, FALSE); next && next != button)
            SetFocus(next);
    }
    EnableWindow(button, state.enabled);
    carryOverReason_ = utf16(state.reason);
    describeCarryOver(state);
    if (!tooltip_)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = carryOverReason_.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainForm::setInputText(Control field, const std::u32string &text)
{
    // As typed: EN_CHANGE makes the group's results stale. A text longer
    // than the field shows its start, the leading digits.
    SetWindowTextW(control(field), utf16(text).c_str());
    SendMessageW(control(field), EM_SETSEL, 0, 0);
    SendMessageW(control(field), EM_SCROLLCARET, 0, 0);
}

void TMainForm::copyDesign()
{
    const std::wstring text = withCrLf(utf16(flow_.designSummary()));
    if (!OpenClipboard(window_))
        return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *locked = GlobalLock(memory)) {
            std::memcpy(locked, text.c_str(), bytes);
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

bool TMainForm::isCopyDesignKey(const MSG &message) const
{
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const form::KeyChord &keys = form::kCopyDesign.keys;
    return message.message == WM_KEYDOWN && message.wParam == static_cast<WPARAM>(keys.key)
           && down(VK_CONTROL) == keys.control && down(VK_SHIFT) == keys.shift && down(VK_MENU) == keys.alt
           && (message.hwnd == window_ || IsChild(window_, message.hwnd));
}

void TMainForm::showFieldContextMenu(HWND field, LPARAM at)
{
    // As the edit control does: the focus first, then the menu where the
    // mouse is, or below the field's middle for the keyboard's menu key.
    if (GetFocus() != field)
        SetFocus(field);
    POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {
        RECT rect{};
        GetWindowRect(field, &rect);
        where = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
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
        menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, where.x, where.y, 0, window_, nullptr));
    if (chosen == 0 || chosen > std::size(kFieldMenu))
        return;  // dismissed
    const FieldMenuItem &item = kFieldMenu[chosen - 1];
    if (item.message)
        SendMessageW(field, item.message, 0, item.lParam);
    else
        copyDesign();
}

std::wstring TMainForm::toolTipText(Control field) const
{
    // An input's: its unit and range (a result field's tooltips are its own).
    return utf16FromUtf8(form::inputHint(field));
}

ResultField *TMainForm::resultField(Control field) const
{
    return slot(field) < results_.size() ? results_[slot(field)].get() : nullptr;
}

HFONT TMainForm::fontOf(Control control)
{
    if (form::controlRow(control).kind == ControlKind::Edit && form::isResultField(control))
        return resultFonts_.at(form::kControlFont.pixelSize);
    return controlFont_.get();
}

void TMainForm::describeForAssistiveTechnology()
{
    // What a screen reader says of the controls whose text does not say it:
    // the picture's name, and which calculation each «Рассчитать» runs.
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void **>(accessibility_.out()))))
        return;
    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        bool described = false;
        if (const char *name = form::accessibleName(row.id); *name)
            described |= SUCCEEDED(accessibility_->SetHwndPropStr(child, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                                                                  utf16FromUtf8(name).c_str()));
        // An input field's unit and usual range, as its tooltip says.
        const char *description = form::accessibleDescription(row.id);
        if (!*description)
            description = form::inputHint(row.id);
        if (*description)
            described |= SUCCEEDED(accessibility_->SetHwndPropStr(child, OBJID_CLIENT, CHILDID_SELF,
                                                                  PROPID_ACC_DESCRIPTION,
                                                                  utf16FromUtf8(description).c_str()));
        if (described)
            described_.push_back(child);
    }
    // What the results said before the service was there: the first run's
    // notes, or that they are stale (a first run that failed part way).
    for (const form::ControlRow &row : form::mainFormControls())
        if (form::isResultField(row.id))
            describeResult(row.id);
    describeCarryOver(flow_.carryOverState());
}

void TMainForm::describeCarryOver(const form::CarryOverState &state)
{
    // What the button does, then, while it is disabled, why (its tooltip).
    if (!accessibility_.get())
        return;
    accessibility_->SetHwndPropStr(control(Control::BtnCarryOver), OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                   utf16(state.description).c_str());
}

void TMainForm::describeResult(Control field)
{
    // A screen reader hears what the eye sees besides the text (the
    // accessible value has that): the checks' warnings and derived values,
    // or that the result is stale. Nothing for a current one without notes.
    if (!accessibility_.get())
        return;
    HWND child = control(field);
    const ResultField *result = resultField(field);
    if (!result)
        return;
    const std::wstring description = utf16(result->view().description);
    if (!description.empty()) {
        if (SUCCEEDED(accessibility_->SetHwndPropStr(child, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                                     description.c_str()))
            && std::find(described_.begin(), described_.end(), child) == described_.end())
            described_.push_back(child);
    } else {
        MSAAPROPID description = PROPID_ACC_DESCRIPTION;
        accessibility_->ClearHwndProps(child, OBJID_CLIENT, CHILDID_SELF, &description, 1);
    }
}

void TMainForm::forgetDescriptions()
{
    // The descriptions live in the controls' window properties until cleared.
    MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    for (HWND child : described_)
        accessibility_->ClearHwndProps(child, OBJID_CLIENT, CHILDID_SELF, properties, 2);
    described_.clear();
}

void TMainForm::createControl(const form::ControlRow &row)
{
    const wchar_t *windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    std::wstring text = utf16FromUtf8(row.text);
    switch (row.kind) {
    case ControlKind::GroupBox:
        windowClass = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
    case ControlKind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
    case ControlKind::Edit:
        windowClass = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL | (row.align == form::Align::Center ? ES_CENTER : ES_LEFT);
        exStyle |= WS_EX_CLIENTEDGE;
        text = utf16(form::defaultText(row.id, separator_));
        break;
    case ControlKind::Button:
        windowClass = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case ControlKind::Picture:
        // Drawn by the window; its text is what a screen reader says of it.
        style |= SS_OWNERDRAW;
        text = utf16FromUtf8(form::accessibleName(row.id));
        break;
    }
    const form::Rect rect = placed(row);
    HWND child = CreateWindowExW(exStyle, windowClass, text.c_str(), style, rect.left, rect.top, rect.width,
                                 rect.height, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(row.id))), instance_,
                                 nullptr);
    if (!child)
        throw std::runtime_error("cannot create a control of the main window");
    controls_[slot(row.id)] = child;
    if (row.kind == ControlKind::Edit && form::isInputField(row.id)) {
        inputTexts_[slot(row.id)] = utf32(text);
        inputTextKnown_[slot(row.id)] = true;
    }
    if (form::usesControlFont(row.id))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(row.id)), FALSE);
    if (row.kind == ControlKind::Picture)
        picture_ = loadPicture(rect.width, rect.height);
    if (row.kind == ControlKind::Edit && form::isInputField(row.id))
        SetWindowSubclass(child, inputFieldProc, kInputFieldSubclass, reinterpret_cast<DWORD_PTR>(this));
    if (row.kind == ControlKind::GroupBox)
        SetWindowSubclass(child, groupBoxProc, kGroupBoxSubclass, 0);
}

RECT TMainForm::designFrame() const
{
    const RECT client{0, 0, scaled(form::kMainClientSize.width, dpi_), scaled(form::kMainClientSize.height, dpi_)};
    return windowRectForClient(client, kWindowStyle, kWindowExStyle, dpi_);
}

form::Rect TMainForm::placed(const form::ControlRow &row) const
{
    form::Rect rect = form::scaled(placeInWindow(row), static_cast<int>(dpi_));
    if (row.kind == ControlKind::Label) {
        // A whole line high, so that descenders and underscores show.
        const std::wstring text = utf16FromUtf8(row.text);
        const SIZE extent = textExtent(controlFont_.get(), text);
        rect = form::grownToText(rect, extent.cx, lineHeight(controlFont_.get()));
    }
    return rect;
}

void TMainForm::resizeToDesign(const RECT *at)
{
    const RECT frame = designFrame();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!at)
        flags |= SWP_NOMOVE;
    SetWindowPos(window_, nullptr, at ? at->left : 0, at ? at->top : 0, frame.right - frame.left,
                 frame.bottom - frame.top, flags);
}

void TMainForm::layOut(UINT dpi)
{
    // The new fonts go to the controls before the old ones are let go.
    FontHandle oldControlFont = std::move(controlFont_);
    FontHandle oldWindowFont = std::move(windowFont_);
    const std::map<int, FontHandle> oldResultFonts = resultFonts_.setDpi(dpi);
    dpi_ = dpi;
    controlFont_ = createFont(form::kControlFont, dpi);
    windowFont_ = createFont(form::kWindowFont, dpi);

    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        const form::Rect rect = placed(row);
        // (A result field takes its font itself, below.)
        if (form::usesControlFont(row.id) && !resultField(row.id))
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_.get()), FALSE);
        const int width = rect.width;
        const int height = rect.height;
        SetWindowPos(child, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.kind == ControlKind::Picture)
            picture_ = loadPicture(width, height);
    }
    for (const std::unique_ptr<ResultField> &result : results_)
        if (result)
            result->setDpi();
    // Every result field takes its view again, fitted anew at the density.
    flow_.refitAll();
    for (HWND tips : {tooltip_, focusTooltip_})
        if (tips)
            SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi_));
    placeCarryOverTool();
    InvalidateRect(window_, nullptr, TRUE);
}

std::u32string TMainForm::fieldText(Control field) const
{
    if (const ResultField *result = resultField(field))
        return utf32(result->heldText());
    if (slot(field) < inputTexts_.size() && form::isInputField(field)) {
        if (!inputTextKnown_[slot(field)]) {
            inputTexts_[slot(field)] = utf32(windowText(control(field)));
            inputTextKnown_[slot(field)] = true;
        }
        return inputTexts_[slot(field)];
    }
    return utf32(windowText(control(field)));
}

form::ResultMetrics TMainForm::resultMetrics(Control field) const
{
    const ResultField *result = resultField(field);
    return result ? result->metrics() : form::ResultMetrics{};
}

void TMainForm::showView(Control field, const form::ResultView &view)
{
    if (ResultField *result = resultField(field))
        result->showView(view);
    describeResult(field);
}

void TMainForm::reportError(const std::u32string &boxText, form::ReportTiming timing)
{
    std::wstring text = utf16(boxText);
    if (timing == form::ReportTiming::WhenShown) {
        pendingErrors_.push_back(std::move(text));
        PostMessageW(window_, kShowPendingErrors, 0, 0);
        return;
    }
    MessageBoxW(window_, text.c_str(), utf16FromUtf8(identity::kAppTitle).c_str(), MB_ICONERROR | MB_OK);
}

void TMainForm::showPendingErrors()
{
    std::vector<std::wstring> errors;
    errors.swap(pendingErrors_);
    for (const std::wstring &text : errors)
        MessageBoxW(window_, text.c_str(), utf16FromUtf8(identity::kAppTitle).c_str(), MB_ICONERROR | MB_OK);
}

void TMainForm::comeForward()
{
    // From this copy's own thread, which a window system lets activate its
    // window where it would not let another process push it about: out of
    // the taskbar, then the main window raised and the window the user last
    // worked in (an open About window or error box, which disables the main
    // window) raised above it and made the foreground window. On top of the
    // ordinary windows only, never topmost.
    if (IsIconic(window_))
        ShowWindow(window_, SW_RESTORE);
    HWND front = GetLastActivePopup(window_);
    constexpr UINT kRaise = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, kRaise);
    if (front != window_)
        SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, kRaise);
    SetForegroundWindow(front);
}

void TMainForm::FormShow()
{
    // The first run hands the results it ran for their views; every other
    // result field starts from its own (stale) now, each field once before
    // the first paint.
    flow_.firstShow(separator_);
    flow_.refitAll();
}

void TMainForm::onCommand(int id, int code)
{
    const std::optional<Control> known = controlOfId(id);
    if (!known)
        return;
    const Control control = *known;
    const ControlKind kind = form::controlRow(control).kind;
    if (code == BN_CLICKED && kind == ControlKind::Button) {
        flow_.click(control, separator_, [this] { showAboutForm(window_, instance_); });
    } else if (code == EN_CHANGE && kind == ControlKind::Edit && form::isInputField(control)) {
        inputTextKnown_[slot(control)] = false;
        flow_.inputEdited(control);
    } else if (ResultField *result = resultField(control); code == EN_CHANGE && result) {
        result->textChanged();
        // The user's own edit, not showView's: no computed result any more.
        if (!result->writing())
            flow_.resultEdited(control);
    }
}

bool TMainForm::isEditField(HWND child) const
{
    const std::optional<Control> id = tableControl(window_, child);
    return id && form::controlRow(*id).kind == ControlKind::Edit;
}

bool TMainForm::isPushButton(HWND child) const
{
    const std::optional<Control> id = tableControl(window_, child);
    return id && form::controlRow(*id).kind == ControlKind::Button;
}

int TMainForm::run(int showCommand)
{
    // The first tab stop has the focus whenever the window is first active.
    const std::vector<Control> order = form::tabOrder();
    if (!order.empty())
        lastFocus_ = control(order.front());
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    MSG message{};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (isCopyDesignKey(message)) {
            copyDesign();
            continue;
        }
        if (isDialogKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got < 0 ? 1 : static_cast<int>(message.wParam);
}

bool TMainForm::isDialogKey(MSG &message)
{
    // Tab and the arrows move the focus as in a dialog; Enter and Escape
    // press no button (no button is a default or cancel button), so they go
    // to the focused control like any other key.
    if (!window_)
        return false;
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP)
        && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
        // Except that a focused push button is pressed by Enter as by Space.
        // Once per press: a held key's repeats press nothing more.
        constexpr LPARAM kWasDown = 1 << 30;
        if (message.wParam == VK_RETURN && isPushButton(message.hwnd)) {
            if (message.message == WM_KEYDOWN && !(message.lParam & kWasDown))
                SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        }
        return false;
    }
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TMainForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TMainForm *self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TMainForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TMainForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Nothing may unwind through the system's code that called us.
    try {
        return self->handle(message, wParam, lParam);
    } catch (...) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT TMainForm::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        // FormShow: the results are in the fields before the window is
        // first painted; an error box waits until it is on screen.
        if (wParam && !shown_) {
            shown_ = true;
            FormShow();
            SetTimer(window_, kAfterFirstPaintTimer, USER_TIMER_MINIMUM, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam != kAfterFirstPaintTimer)
            break;
        KillTimer(window_, kAfterFirstPaintTimer);
        createToolTips();
        enterComApartment();
        describeForAssistiveTechnology();
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case kShowPendingErrors:
        showPendingErrors();
        return 0;
    case identity::kInstanceMessage:
        // A second copy's, which has let this process take the foreground.
        // Answered first: the start ends without waiting for the window
        // system's round trips.
        ReplyMessage(identity::kInstanceTaken);
        comeForward();
        return identity::kInstanceTaken;
    case WM_QUERYENDSESSION:
        // The program holds no data: it may always close, for a removal or
        // an update of its files as for the session's end.
        return TRUE;
    case WM_ENDSESSION:
        // Asked to close so that its files can be replaced or removed (an
        // installer's request carries ENDSESSION_CLOSEAPP), or the session
        // ends: close as the close button would.
        if (wParam)
            DestroyWindow(window_);
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Labels and group box captions: the scheme's text on the scheme's
        // window colour, never a fixed colour that one scheme makes vanish.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_SYSCOLORCHANGE:
        InvalidateRect(window_, nullptr, TRUE);
        break;
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        if (item->CtlID != static_cast<UINT>(controlId(Control::ImgInductor)))
            break;
        drawPictureOnPaper(item->hDC, picture_.get(), item->rcItem);
        return TRUE;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(windowFont_.get());
    case WM_DPICHANGED: {  // the window moved to a monitor of another density
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        layOut(HIWORD(wParam));
        resizeToDesign(suggested);
        return 0;
    }
    case WM_SETTINGCHANGE:
        if (lParam && lstrcmpiW(reinterpret_cast<const wchar_t *>(lParam), L"intl") == 0)
            separator_ = userDecimalSeparator();
        break;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window_, focus))
                lastFocus_ = focus;
        } else if (lastFocus_ && IsWindow(lastFocus_)) {
            SetFocus(lastFocus_);
            // Opened or back: a field is ready to be typed over, as after
            // Tab (a click into a field puts its caret after this).
            if (isEditField(lastFocus_))
                SendMessageW(lastFocus_, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_DESTROY:
        forgetDescriptions();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK TMainForm::inputFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self)
{
    try {
        if (message == WM_CHAR) {
            const char32_t separator = reinterpret_cast<TMainForm *>(self)->separator_;
            switch (form::filterTypedCharacter(static_cast<char32_t>(wParam), separator)) {
            case form::KeyDecision::Pass:
                break;
            case form::KeyDecision::Swallow:
                return 0;
            case form::KeyDecision::TypeSeparator: {
                const std::wstring text = utf16(std::u32string(1, separator));
                SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                return 0;
            }
            }
        } else if (message == WM_CONTEXTMENU) {
            reinterpret_cast<TMainForm *>(self)->showFieldContextMenu(field, lParam);
            return 0;
        } else if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(field, inputFieldProc, kInputFieldSubclass);
        }
    } catch (...) {
        return 0;
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

}  // namespace voltrane::win32
