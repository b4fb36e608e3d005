// Drives the real voltrane.exe from outside, the way a user's tools see it:
// starts the program, finds its window by title, types into its fields with
// WM_CHAR, presses buttons with BM_CLICK, reads texts back with WM_GETTEXT and
// finds, reads and closes the boxes it shows (#32770).
//
// Usage: voltrane_driver PATH\TO\voltrane.exe
// The program under test runs in the caller's locale, which must use the
// comma as its decimal separator (LC_ALL=ru_RU.UTF-8 under Wine); one check
// starts it with a point locale on purpose. Prints one line per check and
// "N passed, N failed" at the end; the exit code is 0 when all passed.
#include "calc/text.h"
#include "form/mainformtable.h"
#include "identity/identity.h"
#include "ui/win32/controlids.h"
#include "ui/win32/handles.h"
#include "ui/win32/picturedata.h"
#include "ui/win32/win32util.h"

#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace voltrane;
using form::Control;
using win32::KernelHandle;
using win32::utf16FromUtf8;

namespace {

constexpr wchar_t kTitle[] = L"Voltrane";
constexpr wchar_t kAboutCaption[] = L"О программе";
constexpr auto kPatience = std::chrono::seconds(20);

int passed = 0;
int failed = 0;

std::string utf8(std::wstring_view text)
{
    return toUtf8(win32::utf32(text));
}

void check(bool ok, const std::string &what, const std::wstring &detail = {})
{
    ++(ok ? passed : failed);
    static const auto started = std::chrono::steady_clock::now();
    std::printf("%5.1f %s: %s", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), ok ? "ok" : "FAIL", what.c_str());
    if (!ok && !detail.empty())
        std::printf(" (got «%s»)", utf8(detail).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

void checkText(const std::wstring &got, const std::wstring &expected, const std::string &what)
{
    check(got == expected, what + " shows «" + utf8(expected) + "»", got);
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// ---- Windows of another process

std::wstring text(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"<no answer>";
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    buffer.resize(copied);
    return buffer;
}

void setText(HWND window, const std::wstring &value)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &result);
}

void type(HWND field, const std::wstring &characters)
{
    for (wchar_t c : characters) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(field, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, 5000, &result);
    }
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

DWORD processOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Visible top-level windows of a class and title; of one process if pid != 0.
std::vector<HWND> topLevelWindows(const std::wstring &windowClass, const std::wstring &title, DWORD pid = 0)
{
    struct Search {
        const std::wstring &windowClass;
        const std::wstring &title;
        DWORD pid;
        std::vector<HWND> found;
        static BOOL CALLBACK visit(HWND window, LPARAM data)
        {
            auto &s = *reinterpret_cast<Search *>(data);
            if (IsWindowVisible(window) && className(window) == s.windowClass && text(window) == s.title
                && (s.pid == 0 || processOf(window) == s.pid))
                s.found.push_back(window);
            return TRUE;
        }
    } search{windowClass, title, pid, {}};
    EnumWindows(Search::visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitTopLevel(const std::wstring &windowClass, const std::wstring &title, DWORD pid,
                  std::chrono::milliseconds limit = kPatience)
{
    HWND found = nullptr;
    waitFor([&] {
        const std::vector<HWND> windows = topLevelWindows(windowClass, title, pid);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    }, limit);
    return found;
}

std::vector<HWND> children(HWND parent)
{
    struct Collect {
        static BOOL CALLBACK visit(HWND child, LPARAM data)
        {
            reinterpret_cast<std::vector<HWND> *>(data)->push_back(child);
            return TRUE;
        }
    };
    std::vector<HWND> found;
    EnumChildWindows(parent, Collect::visit, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct MessageBoxContent {
    std::wstring text;
    bool errorIcon = false;
    HWND okButton = nullptr;
};

MessageBoxContent readMessageBox(HWND box)
{
    MessageBoxContent content;
    for (HWND child : children(box)) {
        const std::wstring kind = className(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON)
            content.errorIcon = true;  // the only icon the program's boxes carry
        else if (kind == L"Static" && !text(child).empty())
            content.text = text(child);
        else if (kind == L"Button" && GetDlgCtrlID(child) == IDOK)
            content.okButton = child;
    }
    return content;
}

bool closeMessageBox(HWND box, const MessageBoxContent &content)
{
    if (content.okButton)
        PostMessageW(content.okButton, BM_CLICK, 0, 0);
    else
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    return waitFor([&] { return !IsWindow(box); });
}

// ---- The program under test

struct Program {
    KernelHandle process;
    DWORD pid = 0;

    // Waits for the program to end; its exit code, or -1 if it did not.
    int waitExit(std::chrono::milliseconds limit = kPatience) const
    {
        if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        return static_cast<int>(code);
    }
    void kill() const
    {
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process.get(), 99);
    }
};

Program start(const std::wstring &exe)
{
    Program program;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return program;
    CloseHandle(info.hThread);
    program.process.reset(info.hProcess);
    program.pid = info.dwProcessId;
    return program;
}

HWND control(HWND window, Control c)
{
    return GetDlgItem(window, win32::controlId(c));
}

std::wstring fieldText(HWND window, Control c)
{
    return text(control(window, c));
}

// ---- The checks

void checkWindow(HWND window)
{
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    check((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) && !(style & WS_MAXIMIZEBOX),
          "the window has the system menu and minimize, no maximize");
    RECT client{};
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    check(client.right == MulDiv(787, dpi, 96) && client.bottom == MulDiv(436, dpi, 96),
          "the client area is 787 x 436 at 96 dpi, scaled to " + std::to_string(dpi) + " dpi",
          std::to_wstring(client.right) + L" x " + std::to_wstring(client.bottom));

    int missing = 0;
    int wrongText = 0;
    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(window, row.id);
        if (!child) {
            ++missing;
            continue;
        }
        if (row.kind != form::ControlKind::Edit && row.kind != form::ControlKind::Picture
            && text(child) != utf16FromUtf8(row.text))
            ++wrongText;
    }
    check(missing == 0, "every control of the table is reachable by its id");
    check(wrongText == 0, "every group box, label and button carries its caption");

    // Tab goes through the tab stops in the table's order, and each field
    // comes right after its label, which screen readers take for its name.
    const std::vector<Control> order = form::tabOrder();
    HWND current = control(window, order.front());
    bool tabInOrder = current != nullptr;
    for (std::size_t i = 1; i < order.size() && tabInOrder; ++i) {
        current = GetNextDlgTabItem(window, current, FALSE);
        tabInOrder = current == control(window, order[i]);
    }
    check(tabInOrder, "Tab visits the controls in the table's tab order");
    bool labelled = true;
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind == form::ControlKind::Edit)
            labelled = labelled && GetWindow(control(window, row.id), GW_HWNDPREV)
                                       == control(window, form::labelOf(row.id));
    }
    check(labelled, "each field comes right after its label");
}

void checkAccessibleNames(HWND window)
{
    // What a screen reader asks of each field (MSAA): its name, which the
    // system takes from the label created just before it.
    using FromWindow = HRESULT(WINAPI *)(HWND, DWORD, REFIID, void **);
    HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    const auto fromWindow =
        oleacc ? reinterpret_cast<FromWindow>(reinterpret_cast<void *>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")))
               : nullptr;
    check(fromWindow != nullptr, "the accessibility interface is there");
    if (!fromWindow)
        return;
    std::wstring unnamed;
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        IAccessible *accessible = nullptr;
        BSTR name = nullptr;
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        if (SUCCEEDED(fromWindow(control(window, row.id), OBJID_CLIENT, IID_IAccessible,
                                 reinterpret_cast<void **>(&accessible)))) {
            accessible->get_accName(self, &name);
            accessible->Release();
        }
        if (!name || utf16FromUtf8(form::controlRow(form::labelOf(row.id)).text) != name)
            unnamed += utf16FromUtf8(row.name) + L" ";
        SysFreeString(name);
    }
    check(unnamed.empty(), "a screen reader names every field by its label", unnamed);
}

// The screen-reader annotations (IAccPropServices, in oleacc.dll) are made
// once the window has been painted, not on the way to it: they must still
// come, with COM, without anything else happening.
void checkAnnotationsLoaded(DWORD pid)
{
    auto loaded = [pid](const wchar_t *dll) {
        KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        HMODULE modules[512];
        DWORD bytes = 0;
        if (!process || !K32EnumProcessModules(process.get(), modules, sizeof(modules), &bytes))
            return false;
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
            wchar_t name[MAX_PATH];
            if (K32GetModuleBaseNameW(process.get(), modules[i], name, MAX_PATH) && lstrcmpiW(name, dll) == 0)
                return true;
        }
        return false;
    };
    check(waitFor([&] { return loaded(L"oleacc.dll"); }, std::chrono::seconds(5)),
          "after its first paint the program loads the screen-reader annotations (oleacc)");
}

// The core picture as drawn: at its natural size, pixel for pixel the stored
// rendering over the window's white (so neither channels nor rows are mixed
// up, and the transparent parts show the background); at another size, at
// least its transparent corner shows white and much of it is coloured.
void checkPicture(HWND window)
{
    HWND picture = control(window, Control::ImgInductor);
    RECT area{};
    GetClientRect(picture, &area);
    const win32::PicturePixels &stored = win32::kInductorPicture;
    const bool natural = area.right == stored.width && area.bottom == stored.height;
    std::wstring detail;
    // Read from the screen: another process's window DC shows nothing here.
    POINT origin{0, 0};
    ClientToScreen(picture, &origin);
    auto drawnAsStored = [&] {
        HDC dc = GetDC(nullptr);
        int wrong = 0;
        int coloured = 0;
        int hidden = 0;  // off the screen
        for (int y = 0; y < area.bottom; ++y)
            for (int x = 0; x < area.right; ++x) {
                const COLORREF got = GetPixel(dc, origin.x + x, origin.y + y);
                if (got == CLR_INVALID) {
                    ++hidden;
                    continue;
                }
                if (got != RGB(255, 255, 255))
                    ++coloured;
                if (!natural)
                    continue;
                const std::uint32_t p = stored.pixels[y * stored.width + x];
                const int white = 255 - static_cast<int>(p >> 24);
                const int expected[] = {static_cast<int>((p >> 16) & 0xFF) + white,
                                        static_cast<int>((p >> 8) & 0xFF) + white, static_cast<int>(p & 0xFF) + white};
                const int drawn[] = {GetRValue(got), GetGValue(got), GetBValue(got)};
                for (int c = 0; c < 3; ++c)
                    if (std::abs(drawn[c] - expected[c]) > 2) {
                        ++wrong;
                        break;
                    }
            }
        const bool cornerWhite = GetPixel(dc, origin.x, origin.y) == RGB(255, 255, 255);
        ReleaseDC(nullptr, dc);
        detail = std::to_wstring(wrong) + L" pixels differ, " + std::to_wstring(coloured) + L" coloured, "
                 + std::to_wstring(hidden) + L" hidden";
        const int pixels = area.right * area.bottom;
        return hidden < pixels / 10 && (natural ? wrong == 0 : cornerWhite && coloured > pixels / 4);
    };
    check(waitFor(drawnAsStored, std::chrono::seconds(5)),
          natural ? "the picture is drawn as stored, over white" : "the picture is drawn, its corner white", detail);
}

void checkDefaults(HWND window)
{
    const struct {
        Control field;
        const wchar_t *text;
    } expected[] = {
        {Control::Edit3, L"29,5"},    {Control::Edit14, L"14,5"},   {Control::Edit5, L"222,222"},
        {Control::Edit6, L"75,000"},  {Control::Edit10, L"6,900"},  {Control::Edit13, L"1,800"},
        {Control::Edit11, L"0,500"},  {Control::Edit19, L"8,853"},  {Control::Edit17, L"2,570"},
    };
    for (const auto &row : expected)
        checkText(fieldText(window, row.field), row.text, std::string("at start ") + form::controlName(row.field));
}

void checkKeyFilter(HWND window)
{
    HWND vout = control(window, Control::Edit7);
    setText(vout, L"");
    type(vout, L"1.5");
    checkText(text(vout), L"1,5", "typing 1.5 into Edit7");
    type(vout, L"aE- +\x16\x03\r\x1b");  // letters, a blank, signs, Ctrl+V, Ctrl+C, Enter, Escape
    checkText(text(vout), L"1,5", "letters, blanks, signs and control keys are swallowed: Edit7");
    type(vout, L"\b\b,0");
    checkText(text(vout), L"1,0", "Backspace and the comma pass: Edit7");
    HWND result = control(window, Control::Edit5);
    const std::wstring before = text(result);
    type(result, L"x");
    check(text(result) != before, "a result field takes what is typed (no filter)");
}

void clickAndWait(HWND button)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
}

int charX(HWND field, std::size_t index)
{
    DWORD_PTR position = 0;
    SendMessageTimeoutW(field, EM_POSFROMCHAR, index, 0, SMTO_ABORTIFHUNG, 5000, &position);
    return static_cast<int>(static_cast<short>(LOWORD(position)));
}

// Whether a single-line field shows its whole text: the first character at
// or right of the text area's left edge and the last one inside it.
bool showsWhole(HWND field)
{
    const std::size_t length = text(field).size();
    if (length < 2)
        return true;
    RECT client{};
    GetClientRect(field, &client);
    const int lastWidth = charX(field, length - 1) - charX(field, length - 2);  // digits are of one width
    return charX(field, 0) >= 0 && charX(field, length - 1) + lastWidth <= client.right;
}

// Where the characters of a field are drawn, for a failure's report.
std::wstring positions(HWND field)
{
    RECT client{};
    GetClientRect(field, &client);
    std::wstring out = L"width " + std::to_wstring(client.right) + L":";
    for (std::size_t i = 0; i < text(field).size(); ++i)
        out += L" " + std::to_wstring(charX(field, i));
    return out;
}

// Whether a field shows the start of its text (its first character at the
// left edge).
bool showsStart(HWND field)
{
    const int first = charX(field, 0);
    return first >= 0 && first <= 2;
}

void checkConverter(HWND window)
{
    // The results of a click, among them results longer than the field was
    // designed for: each is shown whole (the field's font shrinks), or, past
    // the smallest font, from its start.
    const struct {
        const char *name;
        const wchar_t *inputs[6];  // Vin, Vout, Iout, LIR, f, ΔV
        const wchar_t *inductance;
        bool whole;
    } cases[] = {
        {"eight characters", {L"24", L"12", L"6", L"2,5", L"7,5", L"200"}, L"5333,333", true},
        {"a minus sign", {L"12", L"24", L"6", L"30", L"15", L"200"}, L"-888,889", true},
        {"twelve characters", {L"12", L"24", L"6", L"30", L"0,0015", L"200"}, L"-8888888,889", true},
        {"exponent form", {L"1", L"2", L"0,0001", L"0,0001", L"0,0000001", L"1"}, L"-2,000E+20", true},
        {"too long for any size", {L"24", L"12", L"6", L"30", L"0,0000000000001", L"200"},
         L"33333333333333332,100", false},
    };
    const Control inputs[] = {Control::Edit4, Control::Edit7, Control::Edit2,
                              Control::Edit8, Control::Edit9, Control::Edit1};
    HWND inductance = control(window, Control::Edit5);
    for (const auto &row : cases) {
        for (int i = 0; i < 6; ++i)
            setText(control(window, inputs[i]), row.inputs[i]);
        clickAndWait(control(window, Control::BtnCalcConverter));
        checkText(text(inductance), row.inductance, std::string("L (Edit5), ") + row.name + ",");
        if (row.whole)
            check(showsWhole(inductance), std::string("L is shown whole: ") + row.name, positions(inductance));
        else
            check(showsStart(inductance), std::string("L is shown from its start: ") + row.name);
    }
    // The rest of the first case, the example.
    const wchar_t *first[] = {L"24", L"12", L"6", L"2,5", L"7,5", L"200"};
    for (int i = 0; i < 6; ++i)
        setText(control(window, inputs[i]), first[i]);
    clickAndWait(control(window, Control::BtnCalcConverter));
    checkText(fieldText(window, Control::Edit13), L"0,150", "after the click Iripple (Edit13)");
    checkText(fieldText(window, Control::Edit10), L"6,075", "after the click Ipeak (Edit10)");
    checkText(fieldText(window, Control::Edit11), L"0,500", "after the click D (Edit11)");
    checkText(fieldText(window, Control::Edit5), L"5333,333", "after the click L (Edit5)");
    checkText(fieldText(window, Control::Edit6), L"12,500", "after the click C (Edit6)");
}

void checkErrorBox(HWND window, DWORD pid)
{
    HWND vin = control(window, Control::Edit4);
    const std::wstring inductance = fieldText(window, Control::Edit5);
    setText(vin, L"abc");  // as if pasted: typing cannot put it there
    PostMessageW(control(window, Control::BtnCalcConverter), BM_CLICK, 0, 0);
    HWND box = waitTopLevel(L"#32770", kTitle, pid);
    check(box != nullptr, "a failed calculation shows a box captioned Voltrane");
    if (!box)
        return;
    const MessageBoxContent content = readMessageBox(box);
    checkText(content.text, L"'abc' is not a valid floating point value.", "the error box");
    check(content.errorIcon, "the error box has the error icon");
    check(!IsWindowEnabled(window), "the error box is modal");
    check(closeMessageBox(box, content), "OK closes the error box");
    checkText(fieldText(window, Control::Edit5), inductance, "after the failure L (Edit5) keeps its text:");

    // A huge paste is echoed shortened, so that the box fits the screen.
    setText(vin, std::wstring(5000, L'7') + L"x");
    PostMessageW(control(window, Control::BtnCalcConverter), BM_CLICK, 0, 0);
    box = waitTopLevel(L"#32770", kTitle, pid);
    check(box != nullptr, "a 5001-character paste shows a box");
    if (!box)
        return;
    const MessageBoxContent longContent = readMessageBox(box);
    RECT rect{};
    GetWindowRect(box, &rect);
    check(longContent.text.find(L'…') != std::wstring::npos && longContent.text.size() < 200,
          "its text is shortened in the middle", longContent.text.substr(0, 200));
    check(rect.top >= 0 && rect.bottom <= GetSystemMetrics(SM_CYSCREEN) && rect.right <= GetSystemMetrics(SM_CXSCREEN),
          "the box fits the screen");
    check(closeMessageBox(box, longContent), "OK closes it");
    setText(vin, L"24");
}

void postKey(HWND target, WPARAM key)
{
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

HWND focusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus ? info.hwndFocus
                                                                                                   : window;
}

void checkAbout(HWND window, DWORD pid)
{
    for (int round = 1; round <= 2; ++round) {
        const std::string nth = round == 1 ? "" : " again";
        PostMessageW(control(window, Control::BtnAbout), BM_CLICK, 0, 0);
        HWND about = waitTopLevel(L"#32770", kAboutCaption, pid);
        check(about != nullptr, "the About button opens the About window" + nth);
        if (!about)
            return;
        check(!IsWindowEnabled(window) && GetWindow(about, GW_OWNER) == window,
              "the About window is modal over the main window");
        RECT main{}, rect{};
        GetWindowRect(window, &main);
        GetWindowRect(about, &rect);
        check(std::abs((main.left + main.right) - (rect.left + rect.right)) <= 2
                  && std::abs((main.top + main.bottom) - (rect.top + rect.bottom)) <= 2,
              "the About window is centred over the main window");
        std::wstring texts;
        for (HWND child : children(about))
            texts += text(child) + L"\n";
        check(texts.find(L"Voltrane версия от \r\n24.05.2014    \r\n") != std::wstring::npos,
              "it shows the name and the version date", texts);
        check(texts.find(L"Сайт разработчика ") != std::wstring::npos, "it shows the link", texts);

        postKey(focusOf(about), VK_RETURN);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        check(IsWindow(about) && IsWindowVisible(about), "Enter does not close it");
        postKey(focusOf(about), VK_ESCAPE);
        check(waitFor([&] { return !IsWindow(about); }), "Escape closes it");
        check(waitFor([&] { return IsWindowEnabled(window) != FALSE; }), "the main window takes input again");
    }
}

void checkSecondCopy(const std::wstring &exe, HWND window)
{
    ShowWindow(window, SW_MINIMIZE);
    waitFor([&] { return IsIconic(window) != FALSE; }, std::chrono::seconds(5));
    const Program second = start(exe);
    check(second.process != nullptr, "a second copy starts");
    check(second.waitExit() == 0, "the second copy ends with 0");
    check(topLevelWindows(identity::kMainWindowClass, kTitle).size() == 1, "one main window exists afterwards");
    check(waitFor([&] { return !IsIconic(window); }, std::chrono::seconds(5)),
          "the first copy's window is restored from minimized");
    second.kill();
}

// The user's decimal separator in the regional settings, set for the
// programs started while it lives and put back when it goes.
class SeparatorSetting {
public:
    explicit SeparatorSetting(const wchar_t *separator)
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = sizeof(saved_);
        if (RegQueryValueExW(key_, L"sDecimal", nullptr, nullptr, reinterpret_cast<BYTE *>(saved_), &size)
            != ERROR_SUCCESS)
            saved_[0] = L'\0';
        set(separator);
    }
    SeparatorSetting(const SeparatorSetting &) = delete;
    SeparatorSetting &operator=(const SeparatorSetting &) = delete;
    ~SeparatorSetting()
    {
        if (!key_)
            return;
        if (saved_[0])
            set(saved_);
        else
            RegDeleteValueW(key_, L"sDecimal");
        RegCloseKey(key_);
    }
    bool ok() const { return key_ != nullptr; }

private:
    void set(const wchar_t *separator)
    {
        RegSetValueExW(key_, L"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE *>(separator),
                       static_cast<DWORD>((wcslen(separator) + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
    wchar_t saved_[8] = {};
};

void checkPointSeparator(const std::wstring &exe)
{
    // Where the user's separator is the point, the fractional defaults are
    // written with it, the results too, and a typed comma becomes a point.
    const SeparatorSetting point(L".");
    check(point.ok(), "the regional settings take the point as separator");
    const Program program = start(exe);
    HWND window = waitTopLevel(identity::kMainWindowClass, kTitle, program.pid);
    check(window != nullptr, "with the point the window opens");
    if (window) {
        check(topLevelWindows(L"#32770", kTitle, program.pid).empty(), "with the point no error box shows");
        checkText(fieldText(window, Control::Edit3), L"29.5", "with the point D1 (Edit3)");
        checkText(fieldText(window, Control::Edit5), L"222.222", "with the point L (Edit5)");
        checkText(fieldText(window, Control::Edit19), L"8.853", "with the point N (Edit19)");
        HWND vout = control(window, Control::Edit7);
        setText(vout, L"");
        type(vout, L"1,5");
        checkText(text(vout), L"1.5", "with the point typing 1,5 into Edit7");
        PostMessageW(window, WM_CLOSE, 0, 0);
        check(program.waitExit() == 0, "closing the window ends the program with 0");
    }
    program.kill();
}

void checkMarkerFailure(const std::wstring &exe)
{
    // An object of another kind holds the marker's name.
    KernelHandle squatter(CreateMutexW(nullptr, FALSE, utf16FromUtf8(identity::kMarkerName).c_str()));
    check(squatter != nullptr, "a mutex takes the marker's name");
    const Program program = start(exe);
    HWND box = waitTopLevel(L"#32770", kTitle, program.pid);
    check(box != nullptr, "a marker that cannot be created is reported in a box");
    if (box) {
        const MessageBoxContent content = readMessageBox(box);
        check(!content.text.empty() && content.text.back() != L'.', "the box shows the system's message",
              content.text);
        check(topLevelWindows(identity::kMainWindowClass, kTitle, program.pid).empty(), "no main window is created");
        closeMessageBox(box, content);
    }
    const int code = program.waitExit();
    check(code != 0 && code != -1, "the program ends with a non-zero code", std::to_wstring(code));
    program.kill();
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: voltrane_driver PATH\\TO\\voltrane.exe\n");
        return 2;
    }
    const std::wstring exe = argv[1];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    Program first = start(exe);
    check(first.process != nullptr, "voltrane.exe starts");
    HWND window = first.process ? waitTopLevel(identity::kMainWindowClass, kTitle, first.pid) : nullptr;
    check(window != nullptr, "its window is found by the title Voltrane");
    if (window) {
        checkWindow(window);
        checkAccessibleNames(window);
        checkAnnotationsLoaded(first.pid);
        checkPicture(window);
        checkDefaults(window);
        checkKeyFilter(window);
        checkConverter(window);
        checkErrorBox(window, first.pid);
        checkAbout(window, first.pid);
        checkSecondCopy(exe, window);
        PostMessageW(window, WM_CLOSE, 0, 0);
        check(first.waitExit() == 0, "closing the window ends the first copy with 0");
    }
    first.kill();
    checkPointSeparator(exe);
    checkMarkerFailure(exe);

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
