#include "ui/win32/mainform.h"

#include "form/keyfilter.h"
#include "form/resultfit.h"
#include "identity/identity.h"
#include "resources/windows/resource.h"
#include "ui/win32/aboutform.h"
#include "ui/win32/comapartment.h"
#include "ui/win32/controlids.h"
#include "ui/win32/picture.h"
#include "ui/win32/warningmark.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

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
constexpr UINT_PTR kResultFieldSubclass = 3;
// The widest a tooltip grows before it breaks a line, at 96 dpi: a stale
// result's note goes on a line of its own below the result.
constexpr int kToolTipWidth = 400;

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
    const int id = GetDlgCtrlID(child);
    if (id <= kFirstControlId || id >= kFirstControlId + static_cast<int>(form::kControlSlots))
        return std::nullopt;
    return static_cast<Control>(id - kFirstControlId);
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
    // The results are fitted once they are written (FormShow).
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
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != ControlKind::Edit)
            continue;
        std::wstring tip = toolTipText(row.id);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control(row.id));
        tool.lpszText = tip.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring TMainForm::toolTipText(Control field) const
{
    if (form::isResultField(field))
        return utf16(form::resultToolTip(fieldText(field), flow_.isStale(field), flow_.notes(field)));
    return utf16FromUtf8(form::inputHint(field));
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
}

void TMainForm::describeResult(Control field)
{
    // A screen reader hears what the eye sees besides the text (the
    // accessible value has that): the checks' warnings and derived values,
    // or that the result is stale. Nothing for a current one without notes.
    if (!accessibility_.get())
        return;
    HWND child = control(field);
    const std::wstring description = utf16(form::resultDescription(flow_.isStale(field), flow_.notes(field)));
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
    if (form::usesControlFont(row.id))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_.get()), FALSE);
    if (row.kind == ControlKind::Picture)
        picture_ = loadPicture(rect.width, rect.height);
    if (row.kind == ControlKind::Edit && form::isInputField(row.id))
        SetWindowSubclass(child, inputFieldProc, kInputFieldSubclass, reinterpret_cast<DWORD_PTR>(this));
    if (row.kind == ControlKind::Edit && form::isResultField(row.id))
        SetWindowSubclass(child, resultFieldProc, kResultFieldSubclass, reinterpret_cast<DWORD_PTR>(this));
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
    std::map<int, FontHandle> oldResultFonts = std::move(resultFonts_);
    resultFonts_.clear();
    dpi_ = dpi;
    controlFont_ = createFont(form::kControlFont, dpi);
    windowFont_ = createFont(form::kWindowFont, dpi);

    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        const form::Rect rect = placed(row);
        if (form::usesControlFont(row.id))
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_.get()), FALSE);
        const int width = rect.width;
        const int height = rect.height;
        SetWindowPos(child, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.kind == ControlKind::Picture)
            picture_ = loadPicture(width, height);
    }
    for (const form::ControlRow &row : form::mainFormControls())
        if (row.kind == ControlKind::Edit && form::isResultField(row.id))
            fitResult(row.id);
    if (tooltip_)
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi_));
    InvalidateRect(window_, nullptr, TRUE);
}

HFONT TMainForm::resultFont(int pixelSizeAt96)
{
    if (pixelSizeAt96 == form::kControlFont.pixelSize)
        return controlFont_.get();
    FontHandle &font = resultFonts_[pixelSizeAt96];
    if (!font)
        font = createFont(form::kControlFont.family, pixelSizeAt96, form::kControlFont.bold, dpi_);
    return font.get();
}

void TMainForm::fitResult(Control field)
{
    HWND edit = control(field);
    const std::wstring text = windowText(edit);
    // The ink keeps its margin from the frame on both sides; the client area
    // is what lies inside the frame.
    RECT client{};
    GetClientRect(edit, &client);
    const int margin = scaled(form::kResultInkMargin, dpi_);
    const int available = client.right - 2 * margin - warningMarkRoom(field);
    form::ResultFit &fit = fits_[slot(field)];
    fit = form::fitResult(utf32(text), available, form::kControlFont.pixelSize, [&](const std::u32string &t, int size) {
        return inkExtent(resultFont(size), utf16(t)).width;
    });
    updateToolTip(field);
    // While the user edits the field, it keeps the font it has; the text is
    // fitted again when the focus leaves. Only the mark's going (the user's
    // first keystroke makes the result stale) moves the text meanwhile.
    if (GetFocus() == edit) {
        if (textRooms_[slot(field)] != warningMarkRoom(field))
            placeResultText(field);
        return;
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(resultFont(fit.pixelSize)), FALSE);
    placeResultText(field);
}

void TMainForm::placeResultText(Control field)
{
    HWND edit = control(field);
    RECT client{};
    GetClientRect(edit, &client);
    const int margin = scaled(form::kResultInkMargin, dpi_);
    const int room = warningMarkRoom(field);
    textRooms_[slot(field)] = room;
    // A new font resets the margins to the font's own, so they come after it.
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin + room, margin));
    // The line centred in the field, as the field draws it while edited,
    // right of the mark while the mark is drawn.
    const int line = lineHeight(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    RECT area{margin + room, std::max<LONG>(0, (client.bottom - line) / 2), client.right - margin, 0};
    area.bottom = std::min<LONG>(client.bottom, area.top + line);
    SendMessageW(edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
    InvalidateRect(edit, nullptr, TRUE);
}

bool TMainForm::showsWarningMark(Control field) const
{
    return form::showsWarningMark(flow_.isStale(field), flow_.notes(field));
}

int TMainForm::warningMarkRoom(Control field) const
{
    if (!showsWarningMark(field))
        return 0;
    // The form layer measures from the field's outer edge: its frame, then
    // the ink's margin.
    return form::warningMarkRoom(clientOrigin(control(field)).x + scaled(form::kResultInkMargin, dpi_),
                                 static_cast<int>(dpi_));
}

void TMainForm::paintWarningMark(Control field, HDC dc)
{
    if (!showsWarningMark(field))
        return;
    HWND edit = control(field);
    RECT outer{};
    GetWindowRect(edit, &outer);
    const form::WarningMark mark = form::warningMark(outer.bottom - outer.top, static_cast<int>(dpi_));
    const POINT inside = clientOrigin(edit);
    drawWarningMark(dc, mark, POINT{-inside.x, -inside.y}, GetTextColor(dc), GetBkColor(dc));
}

void TMainForm::paintResult(Control field)
{
    // Unfocused, a result field is drawn here: its fitted text (the whole
    // text, or its start and the cut mark) at the fitted size, its ink kept
    // off the frame and the line centred, in the colours the field would
    // use. The field itself holds the whole text throughout.
    HWND edit = control(field);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(edit, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(edit, &client);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(window_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    paintWarningMark(field, dc);
    const form::ResultFit &fit = fits_[slot(field)];
    const std::wstring shown = utf16(fit.shown);
    if (!shown.empty()) {
        HGDIOBJ previous = SelectObject(dc, resultFont(fit.pixelSize));
        const Ink ink = inkExtent(dc, shown);
        // The ink area: the margins off the frame, and the mark's room.
        const int areaLeft = scaled(form::kResultInkMargin, dpi_) + warningMarkRoom(field);
        const int areaRight = client.right - scaled(form::kResultInkMargin, dpi_);
        const bool centred = fit.whole && form::controlRow(field).align == form::Align::Center;
        const int inkLeft = centred ? areaLeft + (areaRight - areaLeft - ink.width) / 2 : areaLeft;
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, inkLeft - ink.left, (client.bottom - metrics.tmHeight) / 2, shown.c_str(),
                 static_cast<int>(shown.size()));
        SelectObject(dc, previous);
    }
    EndPaint(edit, &paint);
}

std::u32string TMainForm::fieldText(Control field) const
{
    return utf32(windowText(control(field)));
}

void TMainForm::showResult(Control field, const std::u32string &text)
{
    HWND edit = control(field);
    // Fitted once, here, not again for the change the new text reports.
    settingResult_ = true;
    SetWindowTextW(edit, utf16(text).c_str());
    settingResult_ = false;
    fitResult(field);
    // The start (sign and leading digits) is what shows of a long text when
    // the field is edited.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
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
    flow_.firstShow(separator_);
    // Fitted when written; a result the first run did not write (it failed
    // part way) keeps its default text, fitted here: each once before the
    // first paint.
    for (const form::ControlRow &row : form::mainFormControls())
        if (row.kind == ControlKind::Edit && form::isResultField(row.id) && fits_[slot(row.id)].pixelSize == 0)
            fitResult(row.id);
}

void TMainForm::onCommand(int id, int code)
{
    if (id <= kFirstControlId || id >= kFirstControlId + static_cast<int>(form::kControlSlots))
        return;
    const Control control = static_cast<Control>(id - kFirstControlId);
    const ControlKind kind = form::controlRow(control).kind;
    if (code == BN_CLICKED && kind == ControlKind::Button)
        flow_.click(control, separator_, [this] { showAboutForm(window_, instance_); });
    else if (code == EN_CHANGE && kind == ControlKind::Edit && form::isInputField(control))
        flow_.inputEdited(control);
    else if (code == EN_CHANGE && kind == ControlKind::Edit && form::isResultField(control) && !settingResult_) {
        // The user's own edit, not showResult's: no computed result any more.
        flow_.resultEdited(control);
        fitResult(control);  // the tooltip and the drawing follow what the field holds
    }
}

void TMainForm::showStale(Control field, bool)
{
    // The mark goes with a stale result, and the text takes its room.
    redrawResult(field);
}

void TMainForm::showNotes(Control field, const form::ResultNotes &)
{
    // The flow keeps them (flow_.notes).
    redrawResult(field);
}

void TMainForm::redrawResult(Control field)
{
    // What the flow says of a result decides its mark, the room the text
    // has, its tooltip and its description. The fit changes only with the
    // mark's room: the first run's notes, which come with nearly every
    // result before the first paint, refit only the field that gains a mark.
    if (textRooms_[slot(field)] != warningMarkRoom(field))
        fitResult(field);
    else
        updateToolTip(field);
    describeResult(field);
    InvalidateRect(control(field), nullptr, TRUE);
}

void TMainForm::updateToolTip(Control field)
{
    if (!tooltip_)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(field));
    std::wstring tip = toolTipText(field);
    tool.lpszText = tip.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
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
    case WM_CTLCOLOREDIT: {
        // A stale result in the disabled-text colour.
        const LRESULT brush = DefWindowProcW(window_, message, wParam, lParam);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id > kFirstControlId && id < kFirstControlId + static_cast<int>(form::kControlSlots)
            && flow_.isStale(static_cast<Control>(id - kFirstControlId)))
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_GRAYTEXT));
        return brush;
    }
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
        } else if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(field, inputFieldProc, kInputFieldSubclass);
        }
    } catch (...) {
        return 0;
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

LRESULT CALLBACK TMainForm::resultFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR data)
{
    auto *self = reinterpret_cast<TMainForm *>(data);
    try {
        const std::optional<Control> id = tableControl(self->window_, field);
        switch (message) {
        case WM_PAINT:
            if (id && GetFocus() != field) {
                self->paintResult(*id);
                return 0;
            }
            if (id && self->showsWarningMark(*id)) {
                // Edited, the field draws itself, its text in the room the
                // mark leaves; the mark goes over it, in the field's colours.
                const LRESULT result = DefSubclassProc(field, message, wParam, lParam);
                if (HDC dc = GetDC(field)) {
                    SendMessageW(self->window_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(field));
                    self->paintWarningMark(*id, dc);
                    ReleaseDC(field, dc);
                }
                return result;
            }
            break;
        case WM_KILLFOCUS: {
            const LRESULT result = DefSubclassProc(field, message, wParam, lParam);
            if (id)
                self->fitResult(*id);
            return result;
        }
        case WM_SETFOCUS:
            // The field draws itself while edited: the whole text, from its start.
            InvalidateRect(field, nullptr, TRUE);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(field, resultFieldProc, kResultFieldSubclass);
            break;
        default:
            break;
        }
    } catch (...) {
        return 0;
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

}  // namespace voltrane::win32
