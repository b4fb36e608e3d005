#include "ui/win32/mainform.h"

#include "calc/catalogue.h"
#include "identity/identity.h"
#include "resources/windows/resource.h"
#include "ui/win32/aboutform.h"
#include "ui/win32/comeforward.h"
#include "ui/win32/controlids.h"
#include "ui/win32/fieldmenu.h"
#include "ui/win32/picture.h"
#include "ui/win32/pickerform.h"
#include "ui/win32/tooltips.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace voltrane::win32 {

using form::Control;
using form::ControlKind;

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// A timer's message comes only when no window has anything left to paint:
// what can wait for the first paint (the tooltips, COM, the screen-reader
// annotations) runs then.
constexpr UINT_PTR kAfterFirstPaintTimer = 1;
constexpr UINT_PTR kGroupBoxSubclass = 2;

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
    : instance_(instance), separator_(userDecimalSeparator()), fields_(annotations_), flow_(fields_, errors_, &findRing)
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
    fieldFonts_.setDpi(dpi_);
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
            fields_.add(std::make_unique<ResultField>(
                control(row.id), row.id, control(row.parent), fieldFonts_,
                utf16(form::defaultText(row.id, separator_)),
                [this, edit = control(row.id)](LPARAM at) { showFieldContextMenu(edit, at); }));
    // Each result field gets its view when the window is first shown
    // (FormShow): from the first run, or stale. The carry-over button is
    // disabled until then.
    fields_.addCarryOverButton(control(Control::BtnCarryOver), flow_.carryOverState());
}

void TMainForm::createToolTips()
{
    tips_ = win32::createToolTips(window_, instance_, dpi_);
    if (tips_.hover)
        fields_.addToolTips(tips_, clientRect(Control::BtnCarryOver), flow_.carryOverState());
}

void TMainForm::copyDesign()
{
    copyToClipboard(window_, utf16(flow_.designSummary()));
}

void TMainForm::showFieldContextMenu(HWND field, LPARAM at)
{
    showFieldMenu(field, at, [this] { copyDesign(); });
}

HFONT TMainForm::fontOf(Control control)
{
    if (form::controlRow(control).kind == ControlKind::Edit && form::isResultField(control))
        return fieldFonts_.at(form::kControlFont.pixelSize);
    return controlFont_.get();
}

void TMainForm::describeForAssistiveTechnology()
{
    // What a screen reader says of the controls whose text does not say it:
    // the picture's name, and which calculation each «Рассчитать» runs.
    if (!annotations_.start())
        return;
    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        // (μ's field among them: its caption is a Latin «u».)
        if (const char *name = form::accessibleName(row.id); *name)
            annotations_.setName(child, utf16FromUtf8(name));
        if (const char *description = form::accessibleDescription(row.id); *description)
            annotations_.setDescription(child, utf16FromUtf8(description));
    }
    // What the fields said before the service was there: the inputs' units
    // and ranges, the first run's notes, or that results are stale (a first
    // run that failed part way).
    fields_.describe(flow_.carryOverState());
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
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(row.id)), FALSE);
    if (row.kind == ControlKind::Picture)
        picture_ = loadPicture(rect.width, rect.height);
    if (row.kind == ControlKind::Edit && form::isInputField(row.id))
        fields_.add(std::make_unique<InputField>(child, row.id, utf32(text), separator_, fieldFonts_,
                                                 [this, child](LPARAM at) { showFieldContextMenu(child, at); }));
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

RECT TMainForm::clientRect(Control control) const
{
    const form::Rect rect = placed(form::controlRow(control));
    return RECT{rect.left, rect.top, rect.right(), rect.bottom()};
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

bool TMainForm::placeHoverToolTip(const NMHDR &header)
{
    HWND anchor = fields_.toolAnchor(header.idFrom);
    if (!anchor) {
        unanchorToolTip(tips_.hover);
        return false;
    }
    RECT rect{};
    GetWindowRect(anchor, &rect);
    // Clear of the tooltip the keyboard focus shows, if one does.
    anchorToolTip(tips_.hover, rect, dpi_, tips_.focus);
    SetWindowPos(tips_.hover, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void TMainForm::layOut(UINT dpi)
{
    // The new fonts go to the controls before the old ones are let go.
    FontHandle oldControlFont = std::move(controlFont_);
    FontHandle oldWindowFont = std::move(windowFont_);
    const std::map<int, FontHandle> oldResultFonts = fieldFonts_.setDpi(dpi);
    dpi_ = dpi;
    controlFont_ = createFont(form::kControlFont, dpi);
    windowFont_ = createFont(form::kWindowFont, dpi);

    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        const form::Rect rect = placed(row);
        // (A result field takes its font itself, below.)
        if (form::usesControlFont(row.id) && !fields_.result(row.id))
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_.get()), FALSE);
        const int width = rect.width;
        const int height = rect.height;
        SetWindowPos(child, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.kind == ControlKind::Picture)
            picture_ = loadPicture(width, height);
    }
    fields_.setDpi();
    // Every field takes its view again, fitted anew at the density, whether
    // or not it differs from the last: each made its font anew.
    flow_.rehandAll();
    setToolTipsDpi(tips_, dpi_);
    fields_.carryOverButton().placeToolTip(clientRect(Control::BtnCarryOver));
    InvalidateRect(window_, nullptr, TRUE);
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
        flow_.click(control, separator_, [this] { showAboutForm(window_, instance_); },
                    [this](const form::PickerRequest &request) {
                        if (const Ring *ring = showPickerForm(window_, instance_, request))
                            flow_.takeRing(*ring, separator_);
                    });
    } else if (InputField *input = fields_.input(control); code == EN_CHANGE && input) {
        input->textChanged();
        flow_.inputEdited(control);
    } else if (ResultField *result = fields_.result(control); code == EN_CHANGE && result) {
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
        if (isCopyDesignKey(message, window_)) {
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
        self->errors_.setOwner(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TMainForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self->errors_.setOwner(nullptr);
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
        describeForAssistiveTechnology();
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case ErrorBoxes::kShowPendingErrors:  // posted once the window is on screen
        errors_.showPending();
        return 0;
    case identity::kInstanceMessage:
        // A second copy's, which has let this process take the foreground.
        // Answered first: the start ends without waiting for the window
        // system's round trips.
        ReplyMessage(identity::kInstanceTaken);
        comeForward(window_);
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
    case WM_NOTIFY: {
        // A hover tooltip is placed here, and says so: beside its field.
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->code == TTN_SHOW && tips_.hover && header->hwndFrom == tips_.hover)
            return placeHoverToolTip(*header) ? TRUE : FALSE;
        break;
    }
    case WM_GETMINMAXINFO: {
        // Never smaller than the designed client area at the density: the
        // layout is fixed, and shrinking would hide controls.
        const RECT frame = designFrame();
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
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
        annotations_.forget();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace voltrane::win32
