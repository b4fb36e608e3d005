#include "ui/win32/pickerform.h"

#include "form/ringcurve.h"
#include "ui/win32/annotations.h"
#include "ui/win32/curveview.h"
#include "ui/win32/handles.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>
#include <oleacc.h>

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voltrane::win32 {

using form::PickerColumn;
using form::PickerControl;
using form::PickerControlKind;
using form::PickerControlRow;

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;
constexpr UINT_PTR kFilterSubclass = 1;
constexpr UINT_PTR kListSubclass = 2;
constexpr UINT_PTR kNoteSubclass = 3;
// The room a drop-down list opens below the choice, at 96 dpi.
constexpr int kChoiceDropDown = 120;
// What a header adds to its caption's width (its margins and the sort
// arrow), at 96 dpi.
constexpr int kHeaderPadding = 24;
// The widest a tooltip grows before it breaks a line, at 96 dpi.
constexpr int kToolTipWidth = 400;

// How the list is sorted from the keyboard: its context menu (Shift+F10 or
// the menu key), which the list's description tells of, in the form
// layer's words (form/picker.h). The sort menu's item ids: the default
// ranking, then the columns.
constexpr UINT kSortMenuRanking = 1;
constexpr UINT kSortMenuFirstColumn = 2;

std::size_t slot(PickerControl control) { return static_cast<std::size_t>(control); }

// A text with the line ends an edit control shows.
std::wstring withCrLf(const std::u32string &text)
{
    std::wstring out;
    for (wchar_t c : utf16(text)) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

// The rows as a screen reader reads them, each cell with its header (the
// picker's accessible text of the row), and the list itself with its
// description: a property server for the list and all its items, asked
// whenever a reader asks, so that it follows the filter and the sort.
class ListTextServer final : public IAccPropServer {
public:
    ListTextServer(const Annotations *annotations, const form::RingPicker *picker)
        : annotations_(annotations), picker_(picker)
    {
    }
    ListTextServer(const ListTextServer &) = delete;
    ListTextServer &operator=(const ListTextServer &) = delete;

    // The list's own description.
    void setDescription(std::wstring description) { description_ = std::move(description); }
    // The window is gone: nothing more to tell.
    void detach()
    {
        annotations_ = nullptr;
        picker_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IAccPropServer)) {
            *out = static_cast<IAccPropServer *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetPropValue(const BYTE *identity, DWORD identityLength, MSAAPROPID property,
                                           VARIANT *value, BOOL *hasValue) override
    {
        if (!value || !hasValue)
            return E_POINTER;
        value->vt = VT_EMPTY;
        *hasValue = FALSE;
        if (!annotations_ || !picker_ || !IsEqualGUID(property, PROPID_ACC_DESCRIPTION))
            return S_OK;
        DWORD child = 0;
        if (!annotations_->itemOf(identity, identityLength, child))
            return S_OK;
        try {
            std::wstring text;
            if (child == CHILDID_SELF)
                text = description_;
            else if (child - 1 < picker_->rowCount())
                text = utf16(picker_->row(child - 1).accessibleText);
            else
                return S_OK;
            value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!value->bstrVal)
                return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
            *hasValue = TRUE;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    ~ListTextServer() = default;

    LONG references_ = 1;
    const Annotations *annotations_;  // the window's state's, which detaches this before letting go
    const form::RingPicker *picker_;
    std::wstring description_;
};

struct PickerState {
    explicit PickerState(const form::PickerRequest &request) : picker(request) {}
    ~PickerState()
    {
        if (listText) {
            listText->detach();
            listText->Release();
        }
    }

    HWND owner = nullptr;
    HWND dialog = nullptr;
    HWND tooltip = nullptr;  // the status line's, while it is cut
    form::RingPicker picker;
    std::array<HWND, form::kPickerControlCount> controls{};
    std::unique_ptr<CurveView> curve;
    FontHandle font;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    Annotations annotations;
    ListTextServer *listText = nullptr;
    bool created = false;    // every control is there
    bool selecting = false;  // while the window sets the list's selection itself
    bool ending = false;
    const Ring *taken = nullptr;

    HWND control(PickerControl id) const { return controls[slot(id)]; }
    HWND list() const { return control(PickerControl::LvPickerRings); }
};

// The dialog from a template in memory: no controls (they are created from
// the table at their pixel positions, scaled to the density), the style and
// the caption only.
std::vector<WORD> dialogTemplate()
{
    std::vector<WORD> words = {
        LOWORD(kDialogStyle), HIWORD(kDialogStyle), LOWORD(kDialogExStyle), HIWORD(kDialogExStyle),
        0,           // no controls
        0, 0, 0, 0,  // placed and sized once the density is known
        0,           // no menu
        0,           // the standard dialog class
    };
    for (wchar_t c : utf16FromUtf8(form::kPickerCaption))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    return words;
}

// ---- The list

// The row of the list the user has selected, if any.
const form::PickerRow *selectedRow(const PickerState &state)
{
    const auto index = static_cast<int>(SendMessageW(state.list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                     LVNI_SELECTED));
    if (index < 0 || static_cast<std::size_t>(index) >= state.picker.rowCount())
        return nullptr;
    return &state.picker.row(static_cast<std::size_t>(index));
}

void showSortArrows(const PickerState &state)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(state.list(), LVM_GETHEADER, 0, 0));
    const form::PickerSort &sort = state.picker.sort();
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        const auto index = static_cast<WPARAM>(column.id);
        if (!SendMessageW(header, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)))
            continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (sort.column == column.id)
            item.fmt |= sort.descending ? HDF_SORTDOWN : HDF_SORTUP;
        SendMessageW(header, HDM_SETITEMW, index, reinterpret_cast<LPARAM>(&item));
    }
}

void setColumnWidths(const PickerState &state)
{
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        // The design's width, or the header's whole caption where it is wider.
        const SIZE caption = textExtent(state.font.get(), utf16FromUtf8(column.header));
        const int width =
            std::max(scaled(column.width, state.dpi), static_cast<int>(caption.cx) + scaled(kHeaderPadding, state.dpi));
        SendMessageW(state.list(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column.id), MAKELPARAM(width, 0));
    }
}

void addColumns(const PickerState &state)
{
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        std::wstring header = utf16FromUtf8(column.header);
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
        item.fmt = column.align == form::Align::Center ? LVCFMT_CENTER : LVCFMT_LEFT;
        item.cx = scaled(column.width, state.dpi);
        item.pszText = header.data();
        item.iSubItem = static_cast<int>(column.id);
        SendMessageW(state.list(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column.id), reinterpret_cast<LPARAM>(&item));
    }
}

// The status line: whole where it fits; cut with «…» where it does not,
// and whole in its tooltip (and for a screen reader, its text).
void showStatus(PickerState &state)
{
    HWND status = state.control(PickerControl::LblPickerStatus);
    const std::wstring text = utf16(state.picker.statusText());
    if (windowText(status) != text)
        SetWindowTextW(status, text.c_str());
    if (!state.tooltip)
        return;
    RECT area{};
    GetClientRect(status, &area);
    const bool whole = textExtent(state.font.get(), text).cx <= area.right;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = state.dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(status);
    std::wstring tip = whole ? std::wstring() : text;
    tool.lpszText = tip.data();
    SendMessageW(state.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void createStatusTip(PickerState &state)
{
    state.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, state.dialog, nullptr,
                                    nullptr, nullptr);
    if (!state.tooltip)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = state.dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(state.control(PickerControl::LblPickerStatus));
    wchar_t none[] = L"";
    tool.lpszText = none;
    SendMessageW(state.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(state.tooltip, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, state.dpi));
}

// ---- Screen readers

void describeForAssistiveTechnology(PickerState &state)
{
    // What a screen reader says of the controls whose caption does not say
    // it; the curve is a chart whose description is its text alternative.
    if (!state.annotations.start())
        return;
    for (const PickerControlRow &row : form::pickerFormControls()) {
        HWND window = state.control(row.id);
        if (const char *name = form::pickerAccessibleName(row.id); *name)
            state.annotations.setName(window, utf16FromUtf8(name));
        if (const char *description = form::pickerAccessibleDescription(row.id);
            *description && row.id != PickerControl::LvPickerRings)
            state.annotations.setDescription(window, utf16FromUtf8(description));
    }
    state.annotations.setRole(state.curve->window(), ROLE_SYSTEM_CHART);
    // The list and its rows: a server that reads the picker as it stands.
    state.listText = new ListTextServer(&state.annotations, &state.picker);
    state.listText->setDescription(utf16(form::pickerListDescription(state.picker)));
    state.annotations.setDescriptionServer(state.list(), state.listText);
}

void forgetDescriptions(PickerState &state)
{
    // The annotations live in the controls' window properties until cleared.
    state.annotations.forget();
    if (state.listText)
        state.listText->detach();
}

// ---- What the window shows

// The selected row's curve, its note, and whether «Выбрать» can take it.
void showSelection(PickerState &state)
{
    const form::PickerRow *row = selectedRow(state);
    form::RingCurve curve = row ? form::ringCurve(*row, state.picker.request()) : form::noCurve();
    const std::wstring details = withCrLf(form::pickerDetails(row, curve, state.picker.request()));
    SetWindowTextW(state.control(PickerControl::TxtPickerDetails), details.c_str());
    state.annotations.setDescription(state.curve->window(), utf16(curve.textAlternative));
    state.curve->show(std::move(curve));
    EnableWindow(state.control(PickerControl::BtnPickerTake), row != nullptr);
}

// The list as the picker has it now: its rows, the picker's selection, the
// sort's arrow, the status line and what the selection shows.
void reform(PickerState &state)
{
    HWND list = state.list();
    state.selecting = true;
    SendMessageW(list, LVM_SETITEMCOUNT, state.picker.rowCount(), 0);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    if (const std::optional<std::size_t> index = state.picker.selected()) {
        LVITEMW selected{};
        selected.state = selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, *index, reinterpret_cast<LPARAM>(&selected));
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(*index));
        SendMessageW(list, LVM_ENSUREVISIBLE, *index, FALSE);
    }
    state.selecting = false;
    InvalidateRect(list, nullptr, TRUE);
    showSortArrows(state);
    showStatus(state);
    if (state.listText)
        state.listText->setDescription(utf16(form::pickerListDescription(state.picker)));
    showSelection(state);
}

// The user moved the list's selection.
void selectionChanged(PickerState &state)
{
    if (state.selecting)
        return;
    const auto index = static_cast<int>(SendMessageW(state.list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                     LVNI_SELECTED));
    if (index >= 0)
        state.picker.select(static_cast<std::size_t>(index));
    showSelection(state);
}

// The list's context menu: the default ranking or a column, as a header
// click sorts; at `at` (screen), or under the selected row from the keyboard.
void showSortMenu(PickerState &state, LPARAM at)
{
    POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {
        HWND list = state.list();
        RECT area{};
        GetClientRect(list, &area);
        where = POINT{area.right / 4, area.bottom / 2};
        if (const std::optional<std::size_t> index = state.picker.selected()) {
            RECT row{};
            row.left = LVIR_BOUNDS;
            if (SendMessageW(list, LVM_GETITEMRECT, *index, reinterpret_cast<LPARAM>(&row)) && row.bottom > 0 &&
                row.bottom < area.bottom)
                where.y = row.bottom;
        }
        ClientToScreen(list, &where);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const form::PickerSort &sort = state.picker.sort();
    AppendMenuW(menu, MF_STRING | (sort.column ? 0 : MF_CHECKED), kSortMenuRanking,
                utf16FromUtf8(form::kPickerSortRankingItem).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        const bool current = sort.column == column.id;
        AppendMenuW(menu, MF_STRING | (current ? MF_CHECKED : 0), kSortMenuFirstColumn + static_cast<UINT>(column.id),
                    utf16(form::pickerSortItem(column.id, sort)).c_str());
    }
    const auto chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                         where.x, where.y, 0, state.dialog, nullptr));
    DestroyMenu(menu);
    if (chosen == kSortMenuRanking) {
        state.picker.setSort(form::PickerSort{});
        reform(state);
    } else if (chosen >= kSortMenuFirstColumn && chosen < kSortMenuFirstColumn + form::kPickerColumnCount) {
        state.picker.sortByColumn(static_cast<PickerColumn>(chosen - kSortMenuFirstColumn));
        reform(state);
    }
}

// ---- Taking a ring

// The confirmation box's OK and Cancel buttons take the picker's own words:
// renamed as the box is set up (its WM_INITDIALOG on this thread), whether
// or not it is ever activated.
thread_local HHOOK confirmationHook = nullptr;

LRESULT CALLBACK nameConfirmationButtons(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *call = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (code == HC_ACTION && call && call->message == WM_INITDIALOG) {
        SetDlgItemTextW(call->hwnd, IDOK, utf16FromUtf8(form::kTakeConfirmationYes).c_str());
        SetDlgItemTextW(call->hwnd, IDCANCEL, utf16FromUtf8(form::kTakeConfirmationNo).c_str());
        UnhookWindowsHookEx(confirmationHook);
        confirmationHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Whether the user confirms taking a ring that does not work. «Отмена» is
// the default: Enter takes nothing unasked, and Escape cancels.
bool confirmTaking(HWND dialog, const std::u32string &question)
{
    confirmationHook = SetWindowsHookExW(WH_CALLWNDPROCRET, nameConfirmationButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(dialog, utf16(question).c_str(), utf16FromUtf8(form::kTakeConfirmationCaption).c_str(),
                                   MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (confirmationHook) {
        UnhookWindowsHookEx(confirmationHook);
        confirmationHook = nullptr;
    }
    return answer == IDOK;
}

void takeSelected(PickerState &state)
{
    const form::PickerRow *row = selectedRow(state);
    if (!row || state.ending)
        return;
    const std::u32string question = form::takeConfirmation(*row);
    if (!question.empty() && !confirmTaking(state.dialog, question))
        return;
    state.ending = true;
    state.taken = row->ring;
    EndDialog(state.dialog, IDOK);
}

// ---- Layout

void applyFont(PickerState &state)
{
    SendMessageW(state.dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), FALSE);
    for (HWND window : state.controls)
        if (window)
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), TRUE);
    state.curve->setFont(state.font.get(), state.dpi);
    setColumnWidths(state);
}

// The choice's closed height is its selection field's: the field is made
// as high as the design's edit beside it.
void fitChoiceHeight(const PickerState &state)
{
    HWND choice = state.control(PickerControl::CmbPickerKind);
    const int wanted = scaled(form::pickerControlRow(PickerControl::CmbPickerKind).rect.height, state.dpi);
    RECT closed{};
    GetWindowRect(choice, &closed);
    const auto item = static_cast<int>(SendMessageW(choice, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const int field = item + wanted - (closed.bottom - closed.top);
    if (item > 0 && field > 0 && field != item)
        SendMessageW(choice, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
}

void layOut(PickerState &state)
{
    if (!state.created)
        return;
    RECT client{};
    GetClientRect(state.dialog, &client);
    const form::Size size{client.right, client.bottom};
    HDWP moves = BeginDeferWindowPos(static_cast<int>(form::kPickerControlCount));
    for (const PickerControlRow &row : form::pickerFormControls()) {
        HWND window = state.control(row.id);
        form::Rect rect = form::pickerControlRect(row.id, size, static_cast<int>(state.dpi));
        if (row.kind == PickerControlKind::Label && *row.text) {
            // A caption is never cut: a whole line high and as wide as it is drawn.
            const SIZE text = textExtent(state.font.get(), utf16FromUtf8(row.text));
            rect = form::grownToText(rect, text.cx, lineHeight(state.font.get()));
        }
        if (row.kind == PickerControlKind::Choice)
            rect.height += scaled(kChoiceDropDown, state.dpi);
        if (moves)
            moves = DeferWindowPos(moves, window, nullptr, rect.left, rect.top, rect.width, rect.height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(window, nullptr, rect.left, rect.top, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves)
        EndDeferWindowPos(moves);
    showStatus(state);
    // The empty list's words are wrapped to its width.
    if (state.picker.rowCount() == 0)
        InvalidateRect(state.list(), nullptr, TRUE);
}

RECT frameFor(form::Size client, UINT dpi)
{
    return windowRectForClient(RECT{0, 0, client.width, client.height}, kDialogStyle, kDialogExStyle, dpi);
}

void setDpi(PickerState &state, UINT dpi)
{
    // The new font goes to the controls before the old one is let go.
    FontHandle old = std::move(state.font);
    state.dpi = dpi;
    state.font = createFont(form::kPickerFont, dpi);
    applyFont(state);
    fitChoiceHeight(state);
    if (state.tooltip)
        SendMessageW(state.tooltip, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi));
}

// ---- The controls

LRESULT CALLBACK filterProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // The arrows and pages move in the list while the filter is typed.
    if (message == WM_KEYDOWN &&
        (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT)) {
        SendMessageW(reinterpret_cast<PickerState *>(data)->list(), message, wParam, lParam);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(edit, filterProc, kFilterSubclass);
    return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(list, listProc, kListSubclass);
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    if (message != WM_PAINT)
        return result;
    // An empty list says why, under its header, wrapped to its width.
    try {
        const auto &state = *reinterpret_cast<const PickerState *>(data);
        if (state.picker.rowCount() != 0)
            return result;
        const std::wstring text = utf16(state.picker.emptyText());
        RECT area{}, header{};
        GetClientRect(list, &area);
        GetWindowRect(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), &header);
        const int margin = lineHeight(state.font.get());
        area.top += (header.bottom - header.top) + margin;
        InflateRect(&area, -margin, 0);
        HDC dc = GetDC(list);
        {
            const SelectedObject font(dc, state.font.get());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        }
        ReleaseDC(list, dc);
    } catch (...) {
    }
    return result;
}

LRESULT CALLBACK noteProc(HWND note, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // Clicked into, the note still leaves Enter and Escape to the dialog,
    // and selects nothing of itself.
    if (message == WM_GETDLGCODE)
        return DefSubclassProc(note, message, wParam, lParam) &
               ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_HASSETSEL);
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(note, noteProc, kNoteSubclass);
    return DefSubclassProc(note, message, wParam, lParam);
}

HWND createControl(PickerState &state, const PickerControlRow &row, HINSTANCE instance)
{
    const wchar_t *windowClass = L"STATIC";
    // Each control a group of its own: the arrows never move the focus out of one.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | (row.tab >= 0 ? WS_TABSTOP : 0);
    DWORD exStyle = 0;
    const std::wstring text = utf16FromUtf8(row.text);
    switch (row.kind) {
    case PickerControlKind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
        if (row.id == PickerControl::LblPickerStatus)
            style |= SS_NOTIFY;  // the pointer over it raises its tooltip
        break;
    case PickerControlKind::Edit:
        windowClass = L"EDIT";
        style |= ES_AUTOHSCROLL | ES_LEFT;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case PickerControlKind::Choice:
        windowClass = WC_COMBOBOXW;
        style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        break;
    case PickerControlKind::CheckBox:
        windowClass = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
        break;
    case PickerControlKind::List:
        windowClass = WC_LISTVIEWW;
        style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case PickerControlKind::Curve:
        state.curve = std::make_unique<CurveView>(state.dialog, pickerControlId(row.id), instance,
                                                  utf16FromUtf8(form::pickerAccessibleName(row.id)).c_str());
        return state.curve->window();
    case PickerControlKind::Note:
        // Read-only, wrapped, selectable with the mouse; not a tab stop.
        windowClass = L"EDIT";
        style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
        break;
    case PickerControlKind::Button:
        windowClass = L"BUTTON";
        style |= row.id == form::kPickerDefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
    }
    HWND window = CreateWindowExW(exStyle, windowClass, text.c_str(), style, 0, 0, 0, 0, state.dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(pickerControlId(row.id))), instance,
                                  nullptr);
    if (!window)
        return nullptr;
    switch (row.kind) {
    case PickerControlKind::Edit:
        SetWindowSubclass(window, filterProc, kFilterSubclass, reinterpret_cast<DWORD_PTR>(&state));
        break;
    case PickerControlKind::Choice:
        for (const char *caption : form::kPickerKindCaptions)
            SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(utf16FromUtf8(caption).c_str()));
        SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(state.picker.kind()), 0);
        break;
    case PickerControlKind::List:
        SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                     LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        SetWindowSubclass(window, listProc, kListSubclass, reinterpret_cast<DWORD_PTR>(&state));
        break;
    case PickerControlKind::Note:
        SetWindowSubclass(window, noteProc, kNoteSubclass, 0);
        break;
    default:
        break;
    }
    return window;
}

// ---- The dialog

INT_PTR onInitDialog(HWND dialog, PickerState &state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    state.dialog = dialog;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    state.dpi = windowDpi(dialog);
    state.font = createFont(form::kPickerFont, state.dpi);
    // Created in the table's order, which is the tab order, each label just
    // before the control it names (a screen reader's name for it).
    for (const PickerControlRow &row : form::pickerFormControls()) {
        HWND window = createControl(state, row, instance);
        if (!window) {
            EndDialog(dialog, IDCANCEL);
            return FALSE;
        }
        state.controls[slot(row.id)] = window;
    }
    state.created = true;
    addColumns(state);
    applyFont(state);
    fitChoiceHeight(state);
    const RECT frame = frameFor(form::pickerClientSize(static_cast<int>(state.dpi)), state.dpi);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    createStatusTip(state);
    layOut(state);
    centreOverOwner(dialog, state.owner);
    describeForAssistiveTechnology(state);
    reform(state);
    SetFocus(state.control(form::pickerTabOrder().front()));
    return FALSE;  // the focus is set
}

INT_PTR onNotify(PickerState &state, const NMHDR &header)
{
    if (header.hwndFrom != state.list())
        return FALSE;
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        LVITEMW &item = reinterpret_cast<NMLVDISPINFOW &>(const_cast<NMHDR &>(header)).item;
        if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
            return TRUE;
        item.pszText[0] = L'\0';
        if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= state.picker.rowCount() || item.iSubItem < 0 ||
            static_cast<std::size_t>(item.iSubItem) >= form::kPickerColumnCount)
            return TRUE;
        const std::wstring text = utf16(
            state.picker.row(static_cast<std::size_t>(item.iItem)).cell(static_cast<PickerColumn>(item.iSubItem)).text);
        lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        return TRUE;
    }
    case LVN_ITEMCHANGED: {
        const auto &change = reinterpret_cast<const NMLISTVIEW &>(header);
        if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
            selectionChanged(state);
        return TRUE;
    }
    case LVN_ODSTATECHANGED:
        selectionChanged(state);
        return TRUE;
    case LVN_COLUMNCLICK: {
        const auto &click = reinterpret_cast<const NMLISTVIEW &>(header);
        if (click.iSubItem >= 0 && static_cast<std::size_t>(click.iSubItem) < form::kPickerColumnCount) {
            state.picker.sortByColumn(static_cast<PickerColumn>(click.iSubItem));
            reform(state);
        }
        return TRUE;
    }
    case NM_DBLCLK:
        if (reinterpret_cast<const NMITEMACTIVATE &>(header).iItem >= 0)
            takeSelected(state);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR onCommand(PickerState &state, int id, int code)
{
    switch (id) {
    case IDOK:  // «Выбрать», or Enter anywhere but on «Отмена»
        takeSelected(state);
        return TRUE;
    case IDCANCEL:  // «Отмена», Escape, the close button, the system menu
        state.ending = true;
        EndDialog(state.dialog, IDCANCEL);
        return TRUE;
    default:
        break;
    }
    if (id == pickerControlId(PickerControl::EdtPickerFilter) && code == EN_CHANGE) {
        // A change of the text only: a write of the same text re-forms nothing.
        const std::u32string filter = utf32(windowText(state.control(PickerControl::EdtPickerFilter)));
        if (filter != state.picker.filter()) {
            state.picker.setFilter(filter);
            reform(state);
        }
        return TRUE;
    }
    if (id == pickerControlId(PickerControl::CmbPickerKind) && code == CBN_SELCHANGE) {
        const auto index = SendMessageW(state.control(PickerControl::CmbPickerKind), CB_GETCURSEL, 0, 0);
        if (index >= 0 && static_cast<std::size_t>(index) < form::kPickerKindCaptions.size()) {
            state.picker.setKind(static_cast<form::PickerKind>(index));
            reform(state);
        }
        return TRUE;
    }
    if (id == pickerControlId(PickerControl::ChkPickerShowAll) && code == BN_CLICKED) {
        state.picker.setShowAll(
            SendMessageW(state.control(PickerControl::ChkPickerShowAll), BM_GETCHECK, 0, 0) == BST_CHECKED);
        reform(state);
        return TRUE;
    }
    return FALSE;
}

INT_PTR handle(HWND dialog, PickerState &state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        return onCommand(state, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
        return onNotify(state, *reinterpret_cast<const NMHDR *>(lParam));
    case WM_CONTEXTMENU: {
        HWND from = reinterpret_cast<HWND>(wParam);
        if (from == state.list() || GetParent(from) == state.list()) {
            showSortMenu(state, lParam);
            return TRUE;
        }
        return FALSE;
    }
    case WM_SIZE:
        layOut(state);
        return TRUE;
    case WM_GETMINMAXINFO: {
        // Never smaller than its design at the density.
        const form::Size smallest{scaled(form::kPickerMinClientSize.width, state.dpi),
                                  scaled(form::kPickerMinClientSize.height, state.dpi)};
        const RECT frame = frameFor(smallest, state.dpi);
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return TRUE;
    }
    case WM_DPICHANGED: {
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        setDpi(state, HIWORD(wParam));
        SetWindowPos(dialog, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        layOut(state);
        return TRUE;
    }
    // The pair of the system's colours the main window uses: the scheme's
    // text on the scheme's window colour (the labels, the check box, the note).
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DESTROY:
        forgetDescriptions(state);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

const Ring *showPickerForm(HWND owner, HINSTANCE instance, const form::PickerRequest &request)
{
    // Every click judges the rings afresh for the request and makes a fresh
    // window, gone when the modal run returns.
    PickerState state(request);
    state.owner = owner;
    const std::vector<WORD> words = dialogTemplate();
    const INT_PTR result = DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner,
                                                   stateDialogProc<PickerState, onInitDialog, handle>, reinterpret_cast<LPARAM>(&state));
    return result == IDOK ? state.taken : nullptr;
}

}  // namespace voltrane::win32
