// Drives the real voltrane.exe from outside, the way a user's tools see it:
// starts the program, finds its window by title, types into its fields with
// WM_CHAR, presses keys and buttons, reads texts back with WM_GETTEXT, grabs
// the drawn pixels of its controls and finds, reads and closes the boxes it
// shows (#32770). A GoogleTest suite: each test of the MainWindow fixture
// starts a fresh copy and closes it at the end.
//
// Usage: voltrane_driver [GoogleTest flags] PATH\TO\voltrane.exe
//        voltrane_driver --open about|error-box, --tell focused-text|foreground, --start PROGRAM
//        (on the running copy, for checks from outside Wine)
// The program under test runs in the caller's locale, which must use the
// comma as its decimal separator (LC_ALL=ru_RU.UTF-8 under Wine); some tests
// change the prefix's regional settings for the copies they start and put
// them back afterwards. The colour scheme and the screen density are the
// session's (Wine reads them once per session): the tests check the window
// against those the driver itself sees.
#include "calc/catalogue.h"
#include "calc/quantity.h"
#include "calc/text.h"
#include "form/aboutform.h"
#include "form/flow.h"
#include "form/mainformtable.h"
#include "form/picker.h"
#include "form/pickerformtable.h"
#include "form/resultfit.h"
#include "form/resultnotes.h"
#include "form/resultview.h"
#include "form/tooltipplace.h"
#include "form/ringcurve.h"
#include "guard/instanceguard_win32.h"
#include "identity/identity.h"
#include "tests/form/fakewindow.h"
#include "ui/win32/controlids.h"
#include "ui/win32/curveview.h"
#include "ui/win32/handles.h"
#include "ui/win32/picturedata.h"
#include "ui/win32/pickerform.h"
#include "ui/win32/win32util.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace voltrane;
using form::Control;
using win32::KernelHandle;
using win32::utf16;
using win32::utf16FromUtf8;

namespace {

// The title as the build configured it (the whole-program test on Linux pins
// it as users know it).
const std::wstring kTitle = utf16FromUtf8(identity::kAppTitle);
constexpr wchar_t kAboutCaption[] = L"О программе";
constexpr auto kPatience = std::chrono::seconds(20);

std::wstring programPath;  // the voltrane.exe under test, from the command line

std::string utf8(std::wstring_view text)
{
    return toUtf8(win32::utf32(text));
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

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
    return static_cast<LRESULT>(result);
}

// A window's text in UTF-8, for comparisons that print readably.
std::string shown(HWND window)
{
    return utf8(text(window));
}

void setText(HWND window, const std::wstring &value)
{
    send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void type(HWND field, const std::wstring &characters)
{
    for (wchar_t c : characters)
        send(field, WM_CHAR, c, 1);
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

// A key as the keyboard gives it: down and up, posted to the window with the
// focus, so that it goes through the program's message loop (and its dialog
// manager) like a real keystroke.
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

// Presses a key in the focused control. The program handles it after any
// message sent to it meanwhile: what it did is waited for by the caller.
void pressKey(HWND window, WPARAM key)
{
    postKey(focusOf(window), key);
}

// Tab, once the program has moved the focus on.
void pressTab(HWND window)
{
    HWND before = focusOf(window);
    postKey(before, VK_TAB);
    waitFor([&] { return focusOf(window) != before; }, std::chrono::seconds(5));
}

// A window's text once it reads `expected`, or after a while whatever it
// reads then: for the effect of a posted key.
std::string shownOnceIt(HWND window, const std::string &expected)
{
    waitFor([&] { return shown(window) == expected; }, std::chrono::seconds(5));
    return shown(window);
}

// Long enough for a key that should do nothing to have done something.
void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The selection of an edit field: first and past-last character.
std::pair<int, int> selection(HWND field)
{
    DWORD start = 0, end = 0;
    send(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

// ---- Drawn pixels

// A window's client area as drawn: read back from its top-level window's
// device context (Wine draws each top-level window with its children into
// memory of its own, which this reads; a child's own context reads nothing).
// The colours of a rectangle of a device context, row by row from the top
// (empty where the copy fails).
std::vector<COLORREF> copyPixels(HDC source, int left, int top, int width, int height)
{
    std::vector<COLORREF> colours;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
        GdiFlush();
        const auto *quads = static_cast<const RGBQUAD *>(bits);
        colours.reserve(static_cast<std::size_t>(width) * height);
        for (int i = 0; i < width * height; ++i)
            colours.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return colours;
}

class Pixels {
public:
    explicit Pixels(HWND window) : Pixels(window, clientOf(window)) {}
    // A rectangle of a window's client area.
    Pixels(HWND window, RECT area)
    {
        HWND root = GetAncestor(window, GA_ROOT);
        RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        send(root, WM_NULL);
        POINT origin{area.left, area.top};
        MapWindowPoints(window, root, &origin, 1);
        width_ = area.right - area.left;
        height_ = area.bottom - area.top;
        if (width_ <= 0 || height_ <= 0)
            return;
        HDC source = GetDC(root);
        data_ = copyPixels(source, origin.x, origin.y, width_, height_);
        ReleaseDC(root, source);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return data_.empty(); }
    COLORREF at(int x, int y) const { return data_[static_cast<std::size_t>(y) * width_ + x]; }

    // The colour most pixels of a rectangle have: its background.
    COLORREF dominant(RECT area) const
    {
        std::vector<COLORREF> all;
        for (int y = std::max(0, int(area.top)); y < std::min(height_, int(area.bottom)); ++y)
            for (int x = std::max(0, int(area.left)); x < std::min(width_, int(area.right)); ++x)
                all.push_back(at(x, y));
        if (all.empty())
            return CLR_INVALID;
        std::sort(all.begin(), all.end());
        COLORREF best = all.front();
        std::size_t bestRun = 0;
        for (std::size_t i = 0; i < all.size();) {
            std::size_t j = i;
            while (j < all.size() && all[j] == all[i])
                ++j;
            if (j - i > bestRun) {
                bestRun = j - i;
                best = all[i];
            }
            i = j;
        }
        return best;
    }

    // Pixels of a rectangle that differ clearly from the background (by more
    // than a faint edge of anti-aliasing would).
    int inkCount(RECT area, COLORREF background) const
    {
        int count = 0;
        for (int y = std::max(0, int(area.top)); y < std::min(height_, int(area.bottom)); ++y)
            for (int x = std::max(0, int(area.left)); x < std::min(width_, int(area.right)); ++x)
                count += isInk(at(x, y), background);
        return count;
    }

    // The first and last columns of a rectangle holding ink; {-1, -1} if none.
    std::pair<int, int> inkColumns(RECT area, COLORREF background) const
    {
        return inkLines(area, background, true);
    }

    // The first and last rows of a rectangle holding ink; {-1, -1} if none.
    std::pair<int, int> inkRows(RECT area, COLORREF background) const
    {
        return inkLines(area, background, false);
    }

    static bool isInk(COLORREF pixel, COLORREF background)
    {
        const int difference = std::abs(GetRValue(pixel) - GetRValue(background))
                               + std::abs(GetGValue(pixel) - GetGValue(background))
                               + std::abs(GetBValue(pixel) - GetBValue(background));
        return difference > 96;
    }

private:
    // The first and last lines across the rectangle (columns, or rows)
    // holding ink; {-1, -1} if none.
    std::pair<int, int> inkLines(RECT area, COLORREF background, bool columns) const
    {
        const int left = std::max(0, int(area.left)), right = std::min(width_, int(area.right));
        const int top = std::max(0, int(area.top)), bottom = std::min(height_, int(area.bottom));
        const auto [lineFrom, lineTo] = columns ? std::pair{left, right} : std::pair{top, bottom};
        const auto [alongFrom, alongTo] = columns ? std::pair{top, bottom} : std::pair{left, right};
        int first = -1, last = -1;
        for (int line = lineFrom; line < lineTo; ++line)
            for (int along = alongFrom; along < alongTo; ++along)
                if (isInk(columns ? at(line, along) : at(along, line), background)) {
                    if (first < 0)
                        first = line;
                    last = line;
                    break;
                }
        return {first, last};
    }

    static RECT clientOf(HWND window)
    {
        RECT client{};
        GetClientRect(window, &client);
        return client;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<COLORREF> data_;
};

RECT wholeOf(const Pixels &pixels)
{
    return RECT{0, 0, pixels.width(), pixels.height()};
}

std::string colourName(COLORREF colour)
{
    char name[16];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return name;
}

// ---- The user's settings in the prefix's registry

// A value under HKEY_CURRENT_USER, set for the programs started while it
// lives and put back (or removed) when it goes.
class UserSetting {
public:
    UserSetting(const wchar_t *key, const wchar_t *name, const std::wstring &value) : name_(name)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr)
            != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = 0;
        if (RegQueryValueExW(key_, name, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            RegQueryValueExW(key_, name, nullptr, &savedType_, saved_.data(), &size);
            hadValue_ = true;
        }
        ok_ = RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
              == ERROR_SUCCESS;
    }
    UserSetting(const UserSetting &) = delete;
    UserSetting &operator=(const UserSetting &) = delete;
    ~UserSetting()
    {
        if (!key_)
            return;
        if (hadValue_)
            RegSetValueExW(key_, name_.c_str(), 0, savedType_, saved_.data(), static_cast<DWORD>(saved_.size()));
        else
            RegDeleteValueW(key_, name_.c_str());
        RegCloseKey(key_);
    }
    bool ok() const { return ok_; }

private:
    std::wstring name_;
    HKEY key_ = nullptr;
    bool ok_ = false;
    bool hadValue_ = false;
    DWORD savedType_ = REG_SZ;
    std::vector<BYTE> saved_;
};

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

Program start(const std::wstring &exe, DWORD creationFlags = 0, const std::wstring &arguments = {})
{
    Program program;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Under Wine a process now and then fails to be created at all (the
    // program never runs: Wine's loader could not set up its address
    // space); such a start is tried again, and said with its error code, a
    // few times (scripts/test-windows.sh counts these lines). Nothing else
    // that fails is tried again.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                           &startup, &info))
            break;
        const DWORD error = GetLastError();
        std::fprintf(stderr, "CreateProcess failed with %lu (attempt %d)\n", static_cast<unsigned long>(error),
                     attempt);
        if (attempt == 3)
            return program;
        Sleep(200);
    }
    CloseHandle(info.hThread);
    program.process.reset(info.hProcess);
    program.pid = info.dwProcessId;
    return program;
}

HWND control(HWND window, Control c)
{
    return GetDlgItem(window, win32::controlId(c));
}

HWND field(HWND window, Quantity quantity)
{
    return control(window, form::fieldOf(quantity));
}

// The screen density a copy of the program was started at, told by the
// size of its client area (designed for 96 dpi).
int dpiOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return MulDiv(client.right, 96, form::kMainClientSize.width);
}

// The session's screen density.
int screenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Each test starts a fresh copy of the program, finds its window and, at
// the end, closes it: the program must end with 0.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = start(programPath);
        ASSERT_TRUE(program_.process) << "voltrane.exe starts";
        window_ = waitTopLevel(identity::kMainWindowClass, kTitle, program_.pid);
        ASSERT_NE(window_, nullptr) << "its window is found by the title Voltrane";
        // The first field has the focus once the window is active.
        waitFor([&] { return focusOf(window_) != window_; }, std::chrono::seconds(5));
    }
    void TearDown() override
    {
        if (window_ && IsWindow(window_)) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            EXPECT_EQ(program_.waitExit(), 0) << "closing the window ends the program with 0";
        }
        program_.kill();
    }

    HWND control(Control c) const { return ::control(window_, c); }
    HWND field(Quantity q) const { return ::field(window_, q); }

    void setInputs(const std::vector<std::pair<Quantity, std::wstring>> &inputs)
    {
        for (const auto &[quantity, value] : inputs)
            setText(field(quantity), value);
    }
    void calculate(Control button) { send(control(button), BM_CLICK); }

    Program program_;
    HWND window_ = nullptr;
};

// ---- The window and its controls

TEST_F(MainWindow, HasTheSystemMenuAndMinimizeButNoMaximize)
{
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}

TEST_F(MainWindow, ClientAreaIsTheDesignedSizeAtTheScreensDensity)
{
    RECT client{};
    GetClientRect(window_, &client);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(client.right, MulDiv(form::kMainClientSize.width, dpi, 96)) << "at " << dpi << " dpi";
    EXPECT_EQ(client.bottom, MulDiv(form::kMainClientSize.height, dpi, 96)) << "at " << dpi << " dpi";
}

// The layout is fixed: the window can be made larger but never smaller
// than its designed client area at the density, which would hide controls.
TEST_F(MainWindow, ItsClientAreaNeverShrinksBelowTheDesignedSize)
{
    const int dpi = screenDpi();
    const LONG width = MulDiv(form::kMainClientSize.width, dpi, 96);
    const LONG height = MulDiv(form::kMainClientSize.height, dpi, 96);
    RECT frame{};
    GetWindowRect(window_, &frame);
    const struct {
        const char *what;
        int dx, dy;
        bool grows;
    } sizes[] = {{"smaller", -200, -150, false}, {"narrower", -100, 0, false}, {"larger", 120, 80, true}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.what);
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + size.dx, frame.bottom - frame.top + size.dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        send(window_, WM_NULL);
        RECT client{};
        GetClientRect(window_, &client);
        EXPECT_GE(client.right, width);
        EXPECT_GE(client.bottom, height);
        if (size.grows) {
            EXPECT_GT(client.right, width) << "larger stays allowed";
        }
    }
}

TEST_F(MainWindow, EveryControlOfTheTableIsThereWithItsCaption)
{
    for (const form::ControlRow &row : form::mainFormControls()) {
        HWND child = control(row.id);
        EXPECT_NE(child, nullptr) << row.name << " is reachable by its id";
        if (child && row.kind != form::ControlKind::Edit && row.kind != form::ControlKind::Picture) {
            EXPECT_EQ(shown(child), row.text) << row.name << " carries its caption";
        }
    }
}

TEST_F(MainWindow, TabVisitsTheTabStopsInTheTablesOrder)
{
    const std::vector<Control> order = form::tabOrder();
    HWND current = control(order.front());
    ASSERT_NE(current, nullptr);
    for (std::size_t i = 1; i < order.size(); ++i) {
        current = GetNextDlgTabItem(window_, current, FALSE);
        ASSERT_EQ(current, control(order[i])) << "stop " << i << " is " << form::controlName(order[i]);
    }
}

TEST_F(MainWindow, EachFieldComesRightAfterItsLabel)
{
    // Screen readers take the control created just before a field for its name.
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind == form::ControlKind::Edit) {
            EXPECT_EQ(GetWindow(control(row.id), GW_HWNDPREV), control(form::labelOf(row.id))) << row.name;
        }
    }
}

// What a screen reader asks of a control (MSAA).
class Accessible {
public:
    explicit Accessible(HWND window)
    {
        using FromWindow = HRESULT(WINAPI *)(HWND, DWORD, REFIID, void **);
        static const auto fromWindow = [] {
            HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
            return oleacc ? reinterpret_cast<FromWindow>(
                                reinterpret_cast<void *>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")))
                          : nullptr;
        }();
        if (fromWindow)
            fromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void **>(&accessible_));
    }
    ~Accessible()
    {
        if (accessible_)
            accessible_->Release();
    }
    Accessible(const Accessible &) = delete;
    Accessible &operator=(const Accessible &) = delete;
    bool ok() const { return accessible_ != nullptr; }

    std::wstring name() const { return property(&IAccessible::get_accName); }
    std::wstring value() const { return property(&IAccessible::get_accValue); }
    std::wstring description() const { return property(&IAccessible::get_accDescription); }
    // An item's (a list's row: its place plus one).
    std::wstring childDescription(LONG child) const { return property(&IAccessible::get_accDescription, child); }

private:
    std::wstring property(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR *),
                          LONG child = CHILDID_SELF) const
    {
        if (!accessible_)
            return L"<no accessible object>";
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = child;
        BSTR result = nullptr;
        if (FAILED((accessible_->*get)(self, &result)) || !result)
            return {};
        std::wstring out(result, SysStringLen(result));
        SysFreeString(result);
        return out;
    }
    IAccessible *accessible_ = nullptr;
};

// Whether a process has loaded a DLL.
bool moduleLoaded(DWORD pid, const wchar_t *dll)
{
    KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    HMODULE modules[512];
    DWORD bytes = 0;
    if (!process || !EnumProcessModules(process.get(), modules, sizeof(modules), &bytes))
        return false;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH];
        if (GetModuleBaseNameW(process.get(), modules[i], name, MAX_PATH) && lstrcmpiW(name, dll) == 0)
            return true;
    }
    return false;
}

// Whether the descriptions the program gives its controls (through the
// accessibility property service, once the window has been painted) reach a
// screen reader here: Wine's accessibility library does not pass them on,
// so there the tests of descriptions have nothing to read (the calculate
// buttons' descriptions tell).
bool descriptionsReachScreenReaders(HWND window, DWORD pid)
{
    // The service is loaded and the descriptions given in one go on the
    // window's thread: once it has answered after the load, they are there.
    waitFor([&] { return moduleLoaded(pid, L"oleacc.dll"); }, std::chrono::seconds(5));
    send(window, WM_NULL);
    const Accessible button(control(window, Control::BtnCalcConverter));
    return utf8(button.description()) == form::accessibleDescription(Control::BtnCalcConverter);
}

// Every field by its label, but μ's, whose caption is a Latin «u»: by what
// it is. (Where the system does not pass the program's annotations on, as
// under Wine, μ's field is left unchecked: it is named by its label there.)
TEST_F(MainWindow, AScreenReaderNamesEveryFieldByItsLabel)
{
    const bool annotations = descriptionsReachScreenReaders(window_, program_.pid);
    RecordProperty("annotations", annotations ? "read" : "not passed on by the system");
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        const Accessible accessible(control(row.id));
        ASSERT_TRUE(accessible.ok()) << "the accessibility interface is there";
        if (const char *name = form::accessibleName(row.id); *name) {
            if (annotations) {
                EXPECT_EQ(utf8(accessible.name()), name) << row.name;
            }
            continue;
        }
        EXPECT_EQ(utf8(accessible.name()), form::controlRow(form::labelOf(row.id)).text) << row.name;
    }
    EXPECT_STRNE(form::accessibleName(Control::Edit18), "") << "μ has a name of its own";
}

// The screen-reader annotations (IAccPropServices, in oleacc.dll) are made
// once the window has been painted, not on the way to it: they must still
// come, with COM, without anything else happening.
TEST_F(MainWindow, LoadsTheScreenReaderAnnotationsWithNothingElseHappening)
{
    EXPECT_TRUE(waitFor([&] { return moduleLoaded(program_.pid, L"oleacc.dll"); }, std::chrono::seconds(5)))
        << "after its first paint the program loads oleacc";
}

// sRGB's relative luminance of a colour, 0 to 1.
double luminance(COLORREF colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour))
           + 0.0722 * linear(GetBValue(colour));
}

// What the core picture is drawn on: the window's colour where that is
// light, so that the picture looks as designed; where the window's colour is
// dark (below half the luminance of white, as in a high-contrast scheme), a
// light paper of its own, on which its black dimension marks show. Read
// where the picture is transparent: its top-left corner.
COLORREF picturePaper(HWND picture)
{
    const Pixels pixels(picture);
    return pixels.empty() ? CLR_INVALID : pixels.at(0, 0);
}

void expectLightPaper(COLORREF paper)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    if (luminance(window) >= 0.5)
        EXPECT_EQ(colourName(paper), colourName(window)) << "the picture is on the window's colour";
    else
        EXPECT_GE(luminance(paper), 0.5) << "the picture is on a light paper, not on the dark " << colourName(paper);
}

// The core picture as drawn: at its natural size, pixel for pixel the stored
// rendering over its paper (so neither channels nor rows are mixed up, and
// the transparent parts show the paper); at another size, at least its
// transparent corner shows the paper and much of it is coloured.
TEST_F(MainWindow, DrawsThePictureAsStored)
{
    HWND picture = control(Control::ImgInductor);
    RECT area{};
    GetClientRect(picture, &area);
    const win32::PicturePixels &stored = win32::kInductorPicture;
    ASSERT_EQ(stored.pixels[0] >> 24, 0u) << "the picture's corner is transparent";
    const bool natural = area.right == stored.width && area.bottom == stored.height;
    const COLORREF background = picturePaper(picture);
    expectLightPaper(background);
    const int backgroundChannels[] = {GetRValue(background), GetGValue(background), GetBValue(background)};
    std::string detail;
    // Read from the screen.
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
                if (got != background)
                    ++coloured;
                if (!natural)
                    continue;
                // Premultiplied: the colour plus the background's share left
                // by the alpha.
                const std::uint32_t p = stored.pixels[y * stored.width + x];
                const int left = 255 - static_cast<int>(p >> 24);
                const int colour[] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                      static_cast<int>(p & 0xFF)};
                const int drawn[] = {GetRValue(got), GetGValue(got), GetBValue(got)};
                for (int c = 0; c < 3; ++c)
                    if (std::abs(drawn[c] - (colour[c] + backgroundChannels[c] * left / 255)) > 2) {
                        ++wrong;
                        break;
                    }
            }
        const bool cornerBackground = GetPixel(dc, origin.x, origin.y) == background;
        ReleaseDC(nullptr, dc);
        detail = std::to_string(wrong) + " pixels differ, " + std::to_string(coloured) + " coloured, "
                 + std::to_string(hidden) + " hidden";
        const int pixels = area.right * area.bottom;
        return hidden < pixels / 10 && (natural ? wrong == 0 : cornerBackground && coloured > pixels / 4);
    };
    EXPECT_TRUE(waitFor(drawnAsStored, std::chrono::seconds(5)))
        << (natural ? "drawn as stored over the background: " : "drawn, its corner the background: ") << detail;
}

TEST_F(MainWindow, ShowsTheDefaultsResultsAtStart)
{
    const struct {
        Quantity quantity;
        const char *text;
    } expected[] = {
        {Quantity::OuterDiameter, "29,5"}, {Quantity::CoreHeight, "14,5"},    {Quantity::Inductance, "222,222"},
        {Quantity::Capacitance, "75,000"}, {Quantity::Ipeak, "6,900"},        {Quantity::Iripple, "1,800"},
        {Quantity::DutyCycle, "0,500"},    {Quantity::Turns, "8,853"},        {Quantity::FluxDensity, "2,570"},
    };
    for (const auto &row : expected)
        EXPECT_EQ(shown(field(row.quantity)), row.text) << nameOf(row.quantity);
}

// ---- Typing

TEST_F(MainWindow, TheKeyFilterOfAnInputField)
{
    HWND vout = field(Quantity::Vout);
    setText(vout, L"");
    type(vout, L"1.5");
    EXPECT_EQ(shown(vout), "1,5") << "the point types the comma";
    type(vout, L"aE- +\x16\x03\r\x1b");  // letters, a blank, signs, Ctrl+V, Ctrl+C, Enter, Escape
    EXPECT_EQ(shown(vout), "1,5") << "letters, blanks, signs and control keys are swallowed";
    type(vout, L"\b\b,0");
    EXPECT_EQ(shown(vout), "1,0") << "Backspace and the comma pass";
}

TEST_F(MainWindow, AResultFieldTakesWhatIsTyped)
{
    HWND result = field(Quantity::Inductance);
    const std::wstring before = text(result);
    type(result, L"x");
    EXPECT_NE(text(result), before) << "no filter in a result field";
}

// A calculation writes each of its results over whatever the field holds
// then, the very text it held before included, with the caret back at the
// start.
TEST_F(MainWindow, ACalculationWritesItsResultsOverWhatTheFieldsHold)
{
    const struct {
        const char *what;
        Quantity result;
        Control button;
        void (*change)(HWND field);
    } cases[] = {
        {"typed over", Quantity::Turns, Control::BtnCalcToroid, [](HWND f) { type(f, L"9"); }},
        {"set by another program", Quantity::Inductance, Control::BtnCalcConverter, [](HWND f) { setText(f, L"1"); }},
        {"emptied", Quantity::DutyCycle, Control::BtnCalcConverter, [](HWND f) { setText(f, L""); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HWND f = field(c.result);
        const std::string computed = shown(f);
        c.change(f);
        ASSERT_NE(shown(f), computed);
        calculate(c.button);
        EXPECT_EQ(shown(f), computed);
        const auto selection = static_cast<DWORD>(send(f, EM_GETSEL));
        EXPECT_EQ(LOWORD(selection), 0) << "the caret at the start";
        EXPECT_EQ(HIWORD(selection), 0) << "nothing selected";
    }
}

// ---- The focus: ready for typing

TEST_F(MainWindow, TheFirstFieldHasTheFocusWithItsWholeTextSelected)
{
    HWND vin = field(Quantity::VinMax);
    ASSERT_EQ(control(form::tabOrder().front()), vin);
    ASSERT_EQ(focusOf(window_), vin);
    EXPECT_EQ(selection(vin), std::make_pair(0, static_cast<int>(text(vin).size())));
}

TEST_F(MainWindow, TypingRightAfterTheStartReplacesTheFirstField)
{
    // A new user's first try: «36», six Tabs to the converter's button, Enter.
    type(focusOf(window_), L"36");
    EXPECT_EQ(shown(field(Quantity::VinMax)), "36");
    for (int i = 0; i < 6; ++i)
        pressTab(window_);
    ASSERT_EQ(focusOf(window_), control(Control::BtnCalcConverter)) << "six Tabs reach the converter's button";
    pressKey(window_, VK_RETURN);
    EXPECT_EQ(shownOnceIt(field(Quantity::DutyCycle), "0,333"), "0,333");
}

TEST_F(MainWindow, TabSelectsTheWholeTextOfTheNextField)
{
    const std::vector<Control> order = form::tabOrder();
    ASSERT_GE(order.size(), 2u);
    HWND next = control(order[1]);
    ASSERT_EQ(className(next), L"Edit");
    send(control(order[0]), EM_SETSEL, 1, 1);
    pressTab(window_);
    ASSERT_EQ(focusOf(window_), next);
    EXPECT_EQ(selection(next), std::make_pair(0, static_cast<int>(text(next).size())));
}

TEST_F(MainWindow, AClickIntoAFieldPutsTheCaretWithoutSelecting)
{
    HWND vout = field(Quantity::Vout);
    RECT client{};
    GetClientRect(vout, &client);
    const LPARAM point = MAKELPARAM(client.right - 2, client.bottom / 2);
    PostMessageW(vout, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(vout, WM_LBUTTONUP, 0, point);
    ASSERT_TRUE(waitFor([&] { return focusOf(window_) == vout; }, std::chrono::seconds(5)));
    send(vout, WM_NULL);
    const auto [start, end] = selection(vout);
    EXPECT_EQ(start, end) << "nothing selected";
}

// ---- Keys that press buttons, and those that do not

TEST_F(MainWindow, EnterAndEscapeInAFieldPressNothing)
{
    const std::string duty = shown(field(Quantity::DutyCycle));
    setText(field(Quantity::VinMax), L"36");
    pressKey(window_, VK_RETURN);
    pressKey(window_, VK_ESCAPE);
    settle();
    EXPECT_EQ(shown(field(Quantity::DutyCycle)), duty) << "no calculation ran";
    EXPECT_TRUE(topLevelWindows(L"#32770", kAboutCaption, program_.pid).empty());
    EXPECT_TRUE(IsWindow(window_));
}

TEST_F(MainWindow, EnterOnTheFocusedAboutButtonOpensTheAboutWindow)
{
    const std::vector<Control> order = form::tabOrder();
    const auto steps = std::find(order.begin(), order.end(), Control::BtnAbout) - order.begin();
    for (long i = 0; i < steps; ++i)
        pressTab(window_);
    ASSERT_EQ(focusOf(window_), control(Control::BtnAbout));
    pressKey(window_, VK_ESCAPE);
    settle();
    EXPECT_TRUE(topLevelWindows(L"#32770", kAboutCaption, program_.pid).empty()) << "Escape presses nothing";
    postKey(focusOf(window_), VK_RETURN);
    HWND about = waitTopLevel(L"#32770", kAboutCaption, program_.pid);
    ASSERT_NE(about, nullptr) << "Enter presses the focused button";
    pressKey(about, VK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(about); }));
}

TEST_F(MainWindow, SpaceOnTheFocusedCalculateButtonRunsIt)
{
    setText(field(Quantity::VinMax), L"36");
    const std::vector<Control> order = form::tabOrder();
    const auto steps = std::find(order.begin(), order.end(), Control::BtnCalcConverter) - order.begin();
    for (long i = 0; i < steps; ++i)
        pressTab(window_);
    ASSERT_EQ(focusOf(window_), control(Control::BtnCalcConverter));
    pressKey(window_, VK_SPACE);
    EXPECT_EQ(shownOnceIt(field(Quantity::DutyCycle), "0,333"), "0,333");
}

// ---- Calculations

TEST_F(MainWindow, TheConvertersClickFillsItsResults)
{
    setInputs({{Quantity::VinMax, L"24"}, {Quantity::Vout, L"12"}, {Quantity::IoutMax, L"6"},
               {Quantity::Lir, L"2,5"}, {Quantity::Frequency, L"7,5"}, {Quantity::Ripple, L"200"}});
    calculate(Control::BtnCalcConverter);
    EXPECT_EQ(shown(field(Quantity::Iripple)), "0,150");
    EXPECT_EQ(shown(field(Quantity::Ipeak)), "6,075");
    EXPECT_EQ(shown(field(Quantity::DutyCycle)), "0,500");
    EXPECT_EQ(shown(field(Quantity::Inductance)), "5333,333");
    EXPECT_EQ(shown(field(Quantity::Capacitance)), "12,500");
}

// ---- Results: fitted, cut with a mark, stale

// How the driver itself draws a text in the result fields' font, black on
// white, read back from its own pixels: the reference a field's drawing is
// compared with, free of the program's measuring.
struct InkBox {
    int width = 0;   // from the first ink column to the last, inclusive
    int height = 0;  // from the first ink row to the last, inclusive
};

InkBox referenceInk(const std::wstring &text, int pixelSizeAt96, int dpi)
{
    const int em = MulDiv(pixelSizeAt96, dpi, 96);
    HFONT font = CreateFontW(-em, 0, 0, 0, form::kControlFont.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, utf16FromUtf8(form::kControlFont.family).c_str());
    const int width = em * static_cast<int>(text.size() + 4);
    const int height = em * 3;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    InkBox box;
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, em, em, text.c_str(), static_cast<int>(text.size()));
        GdiFlush();
        const auto *quads = static_cast<const RGBQUAD *>(bits);
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const RGBQUAD &q = quads[y * width + x];
                if (Pixels::isInk(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), RGB(255, 255, 255))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        if (right >= 0)
            box = {right - left + 1, bottom - top + 1};
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return box;
}

// Whether the ink at the right end of a field is the cut mark: its last
// three separate marks of ink (scanning from the right) are small dots on
// one line at the foot of the text, not a digit's strokes.
bool endsWithCutMark(const Pixels &pixels, COLORREF background, int inkTop, int inkBottom)
{
    const RECT all = wholeOf(pixels);
    const auto [first, last] = pixels.inkColumns(all, background);
    if (last < 0)
        return false;
    int dots = 0;
    int x = last;
    const int digitHeight = inkBottom - inkTop + 1;
    int dotTop = -1;
    while (dots < 3 && x >= first) {
        // One run of ink columns.
        int runTop = pixels.height(), runBottom = -1;
        for (; x >= first; --x) {
            const auto [top, bottom] = pixels.inkRows(RECT{x, 0, x + 1, pixels.height()}, background);
            if (top < 0)
                break;
            runTop = std::min(runTop, top);
            runBottom = std::max(runBottom, bottom);
        }
        if (runBottom < 0 || (runBottom - runTop + 1) * 3 > digitHeight || runTop < inkTop + digitHeight / 2)
            return false;  // tall, or high up: a digit's stroke
        if (dotTop >= 0 && std::abs(runTop - dotTop) > 1)
            return false;  // not on one line
        dotTop = runTop;
        ++dots;
        while (x >= first && pixels.inkRows(RECT{x, 0, x + 1, pixels.height()}, background).first < 0)
            --x;  // the gap to the next mark
    }
    return dots == 3;
}

// A control's rectangle in its parent's client area.
RECT rectInParent(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

// The design checks' warning mark beside a result field, in the window's
// client area, where the form layer puts it at the window's density: right
// of the label's text, left of the field, outside it.
form::WarningMark warningMarkOf(HWND field)
{
    const RECT rect = rectInParent(field);
    return form::warningMarkBeside(form::Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top},
                                   dpiOf(GetAncestor(field, GA_ROOT)));
}

// Whether a field shows the warning mark where the form layer puts it: its
// triangle in the scheme's text colour around an exclamation in the window
// colour, told apart from any glyph by samples on both sides of the stroke,
// on the stroke and the dot, along the base and below the apex.
bool markDrawn(HWND field)
{
    HWND window = GetParent(field);
    const form::WarningMark m = warningMarkOf(field);
    const RECT area{m.bounds.left - 2, m.bounds.top - 2, m.bounds.right() + 2, m.bounds.bottom() + 2};
    const Pixels pixels(window, area);
    if (pixels.empty())
        return false;
    const COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF base = GetSysColor(COLOR_WINDOW);
    const auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b))
               + std::abs(GetBValue(a) - GetBValue(b));
    };
    // The colour at a point of the window's client area.
    const auto at = [&](double x, double y) -> std::optional<COLORREF> {
        const int column = static_cast<int>(x) - area.left;
        const int row = static_cast<int>(y) - area.top;
        if (column < 0 || row < 0 || column >= pixels.width() || row >= pixels.height())
            return std::nullopt;
        return pixels.at(column, row);
    };
    const auto isText = [&](double x, double y) {
        const auto c = at(x, y);
        return c && distance(*c, textColour) < distance(*c, base) / 4;
    };
    const auto isBase = [&](double x, double y) {
        const auto c = at(x, y);
        return c && distance(*c, base) < distance(*c, textColour) / 4;
    };
    const double apexX = m.triangle[0].x, top = m.triangle[0].y, bottom = m.triangle[1].y;
    // The triangle's left and right edges at a height.
    const auto leftEdge = [&](double y) { return apexX - (apexX - m.triangle[2].x) * (y - top) / (bottom - top); };
    const auto rightEdge = [&](double y) { return apexX + (m.triangle[1].x - apexX) * (y - top) / (bottom - top); };
    const double strokeY = m.bar.top + m.bar.height / 2.0;
    const double baseY = bottom - 1.5;
    return isBase(m.bar.left + m.bar.width / 2.0, strokeY)
           && isBase(m.dot.left + m.dot.width / 2.0, m.dot.top + m.dot.height / 2.0)
           && isText((leftEdge(strokeY + 1) + m.bar.left) / 2, strokeY)
           && isText((m.bar.right() + rightEdge(strokeY + 1)) / 2, strokeY) && isText(leftEdge(baseY) + 2, baseY)
           && isText(rightEdge(baseY) - 2, baseY) && isText(apexX, top + 2.5);
}

// The notes mark beside a result field, in the window's client area, where
// the form layer puts it: in the warning mark's place.
form::NotesMark notesMarkOf(HWND field)
{
    const RECT rect = rectInParent(field);
    return form::notesMarkBeside(form::Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top},
                                 dpiOf(GetAncestor(field, GA_ROOT)));
}

// Whether a field shows the notes mark where the form layer puts it: the
// «i»'s dot and stem in the scheme's text colour, the window's colour
// between the stem and the circle on both sides, and the circle's ink on
// all four sides of its box (a warning sign fills the middle below its
// apex; the «i» of the notes leaves it open).
bool notesMarkDrawn(HWND field)
{
    const form::NotesMark m = notesMarkOf(field);
    const RECT area{m.bounds.left, m.bounds.top, m.bounds.right(), m.bounds.bottom()};
    const Pixels pixels(GetParent(field), area);
    if (pixels.empty())
        return false;
    const COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF base = GetSysColor(COLOR_WINDOW);
    const auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b))
               + std::abs(GetBValue(a) - GetBValue(b));
    };
    const auto at = [&](double x, double y) { return pixels.at(int(x) - area.left, int(y) - area.top); };
    const auto isText = [&](double x, double y) { return distance(at(x, y), textColour) < distance(at(x, y), base) / 4; };
    const auto isBase = [&](double x, double y) { return distance(at(x, y), base) < distance(at(x, y), textColour) / 4; };
    const double stemY = m.stem.top + m.stem.height / 2.0;
    const int w = pixels.width(), h = pixels.height();
    const int middle = h / 2;
    return isText(m.dot.left + m.dot.width / 2.0, m.dot.top + m.dot.height / 2.0)
           && isText(m.stem.left + m.stem.width / 2.0, stemY)
           && isBase((m.bounds.left + m.stroke + m.stem.left) / 2.0, stemY)
           && isBase((m.stem.right() + m.bounds.right() - m.stroke) / 2.0, stemY)
           && pixels.inkCount(RECT{0, middle - 1, 1, middle + 1}, base) > 0
           && pixels.inkCount(RECT{w - 1, middle - 1, w, middle + 1}, base) > 0
           && pixels.inkCount(RECT{w / 2 - 1, 0, w / 2 + 1, 1}, base) > 0
           && pixels.inkCount(RECT{w / 2 - 1, h - 1, w / 2 + 1, h}, base) > 0;
}

// Whether the gap beside a field where a mark would go is empty: the
// window's colour only, the label's text clear of it.
bool markPlaceEmpty(HWND field)
{
    const form::WarningMark warning = warningMarkOf(field);
    const form::NotesMark notes = notesMarkOf(field);
    for (const form::Rect &b : {warning.bounds, notes.bounds}) {
        const Pixels pixels(GetParent(field), RECT{b.left, b.top, b.right(), b.bottom()});
        if (pixels.empty() || pixels.inkCount(wholeOf(pixels), GetSysColor(COLOR_WINDOW)) != 0)
            return false;
    }
    return true;
}

// A tooltip's lines.
std::vector<std::string> linesOf(const std::string &tip)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = tip.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(tip.substr(start, end - start));
    lines.push_back(tip.substr(start));
    return lines;
}

// Whether a tooltip tells a warning of the design checks: a line of its own
// beginning «Внимание: ».
bool toldWarning(const std::string &tip)
{
    const std::vector<std::string> lines = linesOf(tip);
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string &line) { return line.rfind(form::kWarningPrefix, 0) == 0; });
}

enum class Fit { Whole, Marked };

const char *fitName(Fit fit)
{
    return fit == Fit::Whole ? "whole" : "marked";
}

using Inputs = std::vector<std::pair<Quantity, std::wstring>>;

struct ResultFitCase {
    const char *name;
    Control button;
    Inputs inputs;
    Quantity result;
    const wchar_t *text;  // what the field holds: always the whole result
    Fit at96;             // at 96 dpi (100 %)
    Fit at120;            // at 120 dpi (125 %)
    Fit at144;            // at 144 dpi (150 %)
};

const Inputs kConverter{{Quantity::VinMax, L"24"}, {Quantity::Vout, L"12"},      {Quantity::IoutMax, L"6"},
                        {Quantity::Lir, L"30"},    {Quantity::Frequency, L"15"}, {Quantity::Ripple, L"200"}};

Inputs with(Inputs inputs, const Inputs &changes)
{
    for (const auto &[quantity, value] : changes)
        for (auto &input : inputs)
            if (input.first == quantity)
                input.second = value;
    return inputs;
}

class ResultFitTest : public MainWindow, public ::testing::WithParamInterface<ResultFitCase> {};

std::string toolTip(const Program &program, HWND owner, HWND tool);

// How a result field's pixels show its text: whole at the largest size
// that fits and no smaller than the smallest readable size, or its start and
// the cut mark at the smallest; its first and last ink columns inside the
// field, off the frame by the ink's margin, the line centred. The field's
// whole width is the number's (the warning mark lies beside it). Returns how
// it is drawn, or nothing where it shows no ink.
std::optional<Fit> expectDrawnFit(const Pixels &pixels, const std::wstring &text, int dpi)
{
    if (pixels.empty()) {
        ADD_FAILURE() << "the field's pixels cannot be read";
        return std::nullopt;
    }
    const COLORREF background = pixels.dominant(wholeOf(pixels));
    const int margin = MulDiv(form::kResultInkMargin, dpi, 96);
    const auto [inkLeft, inkRight] = pixels.inkColumns(wholeOf(pixels), background);
    const auto [inkTop, inkBottom] = pixels.inkRows(wholeOf(pixels), background);
    if (inkLeft < 0) {
        ADD_FAILURE() << "the field shows no ink";
        return std::nullopt;
    }
    EXPECT_GE(inkLeft, margin) << "the first ink column is clear of the frame (field " << pixels.width()
                               << " wide)";
    EXPECT_LE(inkRight, pixels.width() - 1 - margin) << "the last ink column is clear of the frame";
    // Centred: as much room above the ink as below, give or take the
    // comma's tail below the line and a pixel of rounding.
    const int above = inkTop;
    const int below = pixels.height() - 1 - inkBottom;
    EXPECT_LE(std::abs(above - below), MulDiv(3, dpi, 96) + 1)
        << "the line is centred: " << above << " px above the ink, " << below << " below";

    const InkBox drawn{inkRight - inkLeft + 1, inkBottom - inkTop + 1};
    const int room = pixels.width() - 2 * margin;
    if (endsWithCutMark(pixels, background, inkTop, inkBottom)) {
        // Cut: at the smallest size, and as tall as the digits drawn there.
        const InkBox digits = referenceInk(L"0123456789", form::kMinResultPixelSize, dpi);
        EXPECT_GE(drawn.height + 1, digits.height) << "the start is drawn at " << form::kMinResultPixelSize
                                                   << " px or more";
        EXPECT_GT(referenceInk(text, form::kMinResultPixelSize, dpi).width, room) << "the whole text would have fitted";
        return Fit::Marked;
    }
    // The whole text at one size from the design size down to the smallest:
    // the driver's own drawing of it at that size has the same ink box, and
    // the next size up would not have fitted.
    std::optional<int> size;
    for (int candidate = form::kControlFont.pixelSize; candidate >= form::kMinResultPixelSize && !size; --candidate) {
        const InkBox reference = referenceInk(text, candidate, dpi);
        if (std::abs(reference.width - drawn.width) <= 1 && std::abs(reference.height - drawn.height) <= 1)
            size = candidate;
    }
    if (!size) {
        ADD_FAILURE() << "drawn " << drawn.width << " x " << drawn.height << " px: the whole text at no size from "
                      << form::kControlFont.pixelSize << " to " << form::kMinResultPixelSize
                      << " px, and no cut mark";
        return std::nullopt;
    }
    // (Give or take the faint pixel of anti-aliasing at either end that the
    // reference does not count as ink.)
    if (*size < form::kControlFont.pixelSize) {
        EXPECT_GE(referenceInk(text, *size + 1, dpi).width + 2, room)
            << "a size of " << *size + 1 << " px would have fitted too";
    }
    return Fit::Whole;
}

// A result field as drawn when it does not have the focus (expectDrawnFit),
// whole or cut as the table says for the density. A result the design
// checks warn about (its tooltip says so) has the warning mark beside it.
TEST_P(ResultFitTest, IsDrawnWholeOrCutWithAMarkClearOfTheFrame)
{
    const ResultFitCase &row = GetParam();
    const int dpi = screenDpi();
    ASSERT_TRUE(dpi == 96 || dpi == 120 || dpi == 144) << "the table knows 96, 120 and 144 dpi, not " << dpi;
    const Fit expected = dpi == 96 ? row.at96 : dpi == 120 ? row.at120 : row.at144;
    RecordProperty("dpi", dpi);
    setInputs(row.inputs);
    calculate(row.button);
    HWND field = this->field(row.result);
    ASSERT_NE(focusOf(window_), field);
    EXPECT_EQ(shown(field), utf8(row.text)) << "the field holds the whole text";

    const bool warned = toldWarning(toolTip(program_, window_, field));
    RecordProperty("warned", warned ? "yes" : "no");
    EXPECT_EQ(markDrawn(field), warned) << "the warning mark is drawn where the checks warn";

    const std::optional<Fit> drawn = expectDrawnFit(Pixels(field), row.text, dpi);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(std::string(fitName(*drawn)), fitName(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Results, ResultFitTest,
    ::testing::Values(
        ResultFitCase{"Default", Control::BtnCalcConverter, kConverter, Quantity::Inductance, L"222,222", Fit::Whole,
                      Fit::Whole, Fit::Whole},
        ResultFitCase{"EightCharacters", Control::BtnCalcConverter,
                      with(kConverter, {{Quantity::Lir, L"2,5"}, {Quantity::Frequency, L"7,5"}}),
                      Quantity::Inductance, L"5333,333", Fit::Whole, Fit::Whole, Fit::Whole},
        // Vout above Vin: L is warned; its mark lies beside the field, and
        // the whole field holds the text.
        ResultFitCase{"AMinusSign", Control::BtnCalcConverter,
                      with(kConverter, {{Quantity::VinMax, L"12"}, {Quantity::Vout, L"24"}}), Quantity::Inductance,
                      L"-888,889", Fit::Whole, Fit::Whole, Fit::Whole},
        ResultFitCase{"TwelveCharacters", Control::BtnCalcConverter,
                      with(kConverter, {{Quantity::VinMax, L"12"}, {Quantity::Vout, L"24"},
                                        {Quantity::Frequency, L"0,0015"}}),
                      Quantity::Inductance, L"-8888888,889", Fit::Marked, Fit::Marked, Fit::Marked},
        ResultFitCase{"ExponentForm", Control::BtnCalcConverter,
                      {{Quantity::VinMax, L"1"}, {Quantity::Vout, L"2"}, {Quantity::IoutMax, L"0,0001"},
                       {Quantity::Lir, L"0,0001"}, {Quantity::Frequency, L"0,0000001"}, {Quantity::Ripple, L"1"}},
                      Quantity::Inductance, L"-2,000E+20", Fit::Marked, Fit::Marked, Fit::Marked},
        ResultFitCase{"TooLongForAnySize", Control::BtnCalcConverter,
                      with(kConverter, {{Quantity::Frequency, L"0,0000000000001"}}), Quantity::Inductance,
                      L"33333333333333332,100", Fit::Marked, Fit::Marked, Fit::Marked},
        ResultFitCase{"ANegativeDutyCycle", Control::BtnCalcConverter,
                      with(kConverter, {{Quantity::VinMax, L"1"}, {Quantity::Vout, L"-1,2345e17"}}),
                      Quantity::DutyCycle, L"-123450000000000000,000", Fit::Marked, Fit::Marked, Fit::Marked},
        ResultFitCase{"AHugeFluxDensity", Control::BtnCalcToroid, {{Quantity::Current, L"1e17"}},
                      Quantity::FluxDensity, L"32126960210496332,000", Fit::Marked, Fit::Marked, Fit::Marked},
        // The default B, warned as the window opens: whole, the mark beside it.
        ResultFitCase{"AWarnedDefault", Control::BtnCalcToroid, {}, Quantity::FluxDensity, L"2,570", Fit::Whole,
                      Fit::Whole, Fit::Whole}),
    [](const auto &info) { return std::string(info.param.name); });

// The program's tooltip windows (the hover one and the one that shows a
// result's notes on the keyboard focus), once it has made them: it makes
// them once its window has been painted.
std::vector<HWND> toolTipWindows(const Program &program, HWND owner)
{
    std::vector<HWND> found;
    waitFor([&] {
        found.clear();
        for (HWND candidate = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); candidate;
             candidate = FindWindowExW(nullptr, candidate, TOOLTIPS_CLASSW, nullptr))
            if (processOf(candidate) == program.pid && GetWindow(candidate, GW_OWNER) == owner)
                found.push_back(candidate);
        return !found.empty();
    });
    return found;
}

// Reads a tool's text from one of the program's tooltip windows: the text is
// copied into a buffer in the program's memory, then read from there. A
// window without the tool leaves the buffer empty.
std::optional<std::wstring> toolTipIn(const Program &program, HWND tips, HWND owner, UINT_PTR tool, UINT flags)
{
    // Room for the longest notes (a catalogue ring's N with a carried
    // design says well over a thousand characters).
    constexpr std::size_t kChars = 8192;
    const std::size_t bytes = sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t);
    void *remote = VirtualAllocEx(program.process.get(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (!remote)
        return std::nullopt;
    auto *remoteText = reinterpret_cast<wchar_t *>(static_cast<char *>(remote) + sizeof(TTTOOLINFOW));
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = flags;
    info.hwnd = owner;
    info.uId = tool;
    info.lpszText = remoteText;
    const std::vector<wchar_t> zeros(kChars, L'\0');
    std::optional<std::wstring> result;
    if (WriteProcessMemory(program.process.get(), remote, &info, sizeof(info), nullptr)
        && WriteProcessMemory(program.process.get(), remoteText, zeros.data(), kChars * sizeof(wchar_t), nullptr)) {
        send(tips, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote));
        std::vector<wchar_t> text(kChars, L'\0');
        if (ReadProcessMemory(program.process.get(), remoteText, text.data(), kChars * sizeof(wchar_t), nullptr)) {
            text.back() = L'\0';
            result = std::wstring(text.data());
        }
    }
    VirtualFreeEx(program.process.get(), remote, 0, MEM_RELEASE);
    return result;
}

// A control's hover tooltip text: from whichever of the program's tooltip
// windows has it as a tool.
std::optional<std::wstring> toolTipOf(const Program &program, HWND owner, HWND tool)
{
    std::optional<std::wstring> first;
    for (HWND tips : toolTipWindows(program, owner)) {
        std::optional<std::wstring> text =
            toolTipIn(program, tips, owner, reinterpret_cast<UINT_PTR>(tool), TTF_IDISHWND);
        if (text && !text->empty())
            return text;
        if (!first)
            first = text;
    }
    return first;
}

std::string toolTip(const Program &program, HWND owner, HWND tool)
{
    const std::optional<std::wstring> tip = toolTipOf(program, owner, tool);
    return tip ? utf8(*tip) : "<no tooltip>";
}

// The design's first line: the program and its version, «Voltrane 1.0.0».
std::string heading()
{
    return std::string(identity::kAppTitle) + " " + identity::kVersion;
}

std::string clipboardText(HWND owner)
{
    std::string out = "<no text>";
    if (!waitFor([&] { return OpenClipboard(owner) != FALSE; }, std::chrono::seconds(5)))
        return "<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *text = static_cast<const wchar_t *>(GlobalLock(data))) {
            out = utf8(text);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return out;
}

TEST_F(MainWindow, ACutResultGivesItsWholeTextToTheTooltipScreenReadersAndCopying)
{
    setText(field(Quantity::Current), L"1e17");  // as if pasted
    calculate(Control::BtnCalcToroid);
    HWND flux = field(Quantity::FluxDensity);
    const std::string whole = "32126960210496332,000";
    ASSERT_EQ(shown(flux), whole);
    EXPECT_EQ(linesOf(toolTip(program_, window_, flux)).front(), whole) << "the tooltip's first line";
    const Accessible accessible(flux);
    EXPECT_EQ(utf8(accessible.value()), whole) << "the accessible value";
    // Select all and copy, as the keyboard does it.
    send(flux, EM_SETSEL, 0, -1);
    send(flux, WM_COPY);
    EXPECT_EQ(clipboardText(window_), whole);
}

// ---- Carrying the converter into the ring, and copying the design

// The flow of the form layer beside the window, on a window of its own
// (tests/form/fakewindow.h) that starts as ours does: what the carry-over
// button's tooltip says is the form layer's to word, the window's to show.
class FlowBeside {
public:
    FlowBeside() : window_(U','), flow_(window_, window_, &findRing) { flow_.firstShow(U','); }
    form::MainFormFlow &flow() { return flow_; }
    form::fake::FakeWindow &window() { return window_; }
    std::string carryOverToolTip() const { return toUtf8(flow_.carryOverState().toolTip); }

private:
    form::fake::FakeWindow window_;
    form::MainFormFlow flow_;
};

TEST_F(MainWindow, TheCarryOverButtonFillsTheRingFromTheConverterAndCalculatesIt)
{
    HWND button = control(Control::BtnCarryOver);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(shown(button), "В расчет кольца");
    EXPECT_EQ(Accessible(button).name(), text(button)) << "its accessible name is its caption";
    ASSERT_TRUE(IsWindowEnabled(button)) << "the defaults' results hold";
    // Enabled, it says what it carries where.
    const std::string tip = toolTip(program_, window_, button);
    EXPECT_EQ(tip, FlowBeside().carryOverToolTip());
    EXPECT_EQ(tip.rfind("Перенести в расчет индуктивности L", 0), 0u) << tip;
    send(button, BM_CLICK);
    EXPECT_EQ(shown(field(Quantity::WantedInductance)), "222,222");
    EXPECT_EQ(shown(field(Quantity::Current)), "6,900");
    EXPECT_EQ(shown(field(Quantity::Turns)), "8,898");
    EXPECT_EQ(shown(field(Quantity::FluxDensity)), "2,228");
    EXPECT_TRUE(topLevelWindows(L"#32770", kTitle, program_.pid).empty()) << "no error box";
}

// Each way the converter's results can stand in the way, in the user's
// words as the form layer has them: out of date (calculate), an input that
// is no number (named), Vout not below Vin or an input not above zero (said
// which), L typed over; and enabled between them.
TEST_F(MainWindow, TheCarryOverButtonIsDisabledAndSaysWhyWhileTheConvertersResultsDoNotHold)
{
    HWND button = control(Control::BtnCarryOver);
    HWND wanted = field(Quantity::WantedInductance);
    const bool descriptions = descriptionsReachScreenReaders(window_, program_.pid);
    RecordProperty("descriptions", descriptions ? "read" : "not passed on by the system");
    FlowBeside beside;
    form::fake::FakeWindow &mirror = beside.window();
    form::MainFormFlow &flow = beside.flow();
    // An input typed here and there.
    const auto typeInput = [&](Quantity q, const wchar_t *value) {
        setText(field(q), value);
        mirror.type(flow, form::fieldOf(q), utf8(value).c_str());
    };
    const auto calculateConverter = [&](bool fails) {
        flow.calculateConverter(U',');
        if (!fails) {
            calculate(Control::BtnCalcConverter);
            return;
        }
        PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
        HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
        ASSERT_NE(box, nullptr) << "the calculation fails";
        ASSERT_TRUE(closeMessageBox(box, readMessageBox(box)));
    };
    // step | what it does, in the window and beside it | whether the button
    // is enabled after it | what the tooltip's first line says | what else it tells
    struct Step {
        const char *name;
        std::function<void()> run;
        bool enabled;
        const char *first;
        const char *tells = "";
    };
    const Step steps[] = {
        {"Vout above Vin, calculated", [&] { typeInput(Quantity::Vout, L"30"); calculateConverter(false); }, false,
         "Результаты L и Ipeak недействительны", "Выходное напряжение не меньше максимального входного"},
        {"the defaults again", [&] { typeInput(Quantity::Vout, L"12"); calculateConverter(false); }, true,
         "Перенести"},
        {"L typed over",
         [&] {
             setText(field(Quantity::Inductance), L"");
             type(field(Quantity::Inductance), L"100");
             mirror.typeOver(flow, form::fieldOf(Quantity::Inductance), "100");
         },
         false, "Результат L введен вручную"},
        {"calculated", [&] { calculateConverter(false); }, true, "Перенести"},
        {"an input changed", [&] { typeInput(Quantity::IoutMax, L"7"); }, false,
         "Результаты L и Ipeak не пересчитаны для текущих данных"},
        {"Vin no number, calculated", [&] { typeInput(Quantity::VinMax, L""); calculateConverter(true); }, false,
         "Результаты L и Ipeak не пересчитаны для текущих данных", "«Максимальное входное напряжение» не число"},
        {"f 0, calculated",
         [&] {
             typeInput(Quantity::VinMax, L"24");
             typeInput(Quantity::Frequency, L"0");
             calculateConverter(true);
         },
         false, "Результат L не пересчитан для текущих данных", "«Частота преобразования»"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        ASSERT_EQ(flow.carryOverState().enabled, step.enabled) << "the form layer's state";
        EXPECT_EQ(IsWindowEnabled(button) != FALSE, step.enabled);
        const std::string tip = toolTip(program_, window_, button);
        EXPECT_EQ(tip, beside.carryOverToolTip());
        EXPECT_EQ(tip.rfind(step.first, 0), 0u) << tip;
        EXPECT_NE(tip.find(step.tells), std::string::npos) << tip;
        // A screen reader hears it after what the button does.
        if (descriptions) {
            EXPECT_EQ(utf8(Accessible(button).description()), toUtf8(flow.carryOverState().description));
        }
        if (step.enabled)
            continue;
        // What is wrong, then what helps, on lines of their own.
        EXPECT_GE(linesOf(tip).size(), 2u) << tip;
        // A disabled button's click carries nothing.
        send(button, BM_CLICK);
        EXPECT_EQ(shown(wanted), "220");
    }
}

// The visible popup menu of the program, if one is open.
HWND openMenu(DWORD pid)
{
    const std::vector<HWND> menus = topLevelWindows(L"#32768", L"", pid);
    return menus.empty() ? nullptr : menus.front();
}

// Opens an edit field's context menu as the keyboard's menu key does.
HWND openContextMenu(HWND field, DWORD pid)
{
    PostMessageW(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field), MAKELPARAM(-1, -1));
    HWND menu = nullptr;
    waitFor([&] { return (menu = openMenu(pid)) != nullptr; }, std::chrono::seconds(10));
    return menu;
}

// Picks a menu item by its underlined letter, as the keyboard does.
void pickByMnemonic(HWND menu, wchar_t letter)
{
    PostMessageW(menu, WM_CHAR, letter, 1);
    waitFor([&] { return !IsWindowVisible(menu); }, std::chrono::seconds(10));
}

void emptyClipboard(HWND owner)
{
    if (waitFor([&] { return OpenClipboard(owner) != FALSE; }, std::chrono::seconds(5))) {
        EmptyClipboard();
        CloseClipboard();
    }
}

TEST_F(MainWindow, AnEditFieldsMenuEditsAsTheControlsOwnThenCopiesTheDesign)
{
    // Each item picked by its underlined letter, as the keyboard does (a
    // menu of another process cannot be read under Wine, only used).
    HWND vin = field(Quantity::VinMax);
    // step | the selection before | the letter | the field, its selection and the clipboard after
    struct Step {
        const char *name;
        int from, to;
        wchar_t letter;
        const char *text;
        std::pair<int, int> selected;  // of a field with text
        const char *clipboard;
    };
    const Step steps[] = {
        {"«Выделить все»", 1, 1, L'в', "24", {0, 2}, "<no text>"},
        {"«Копировать» the selection", 0, 1, L'к', "24", {0, 1}, "2"},
        {"«Вырезать» it", 1, 2, L'р', "2", {1, 1}, "4"},
        {"«Вставить» at the caret", 0, 0, L'а', "42", {1, 1}, "4"},
        {"«Отменить» the paste", 0, 0, L'о', "2", {0, 0}, "4"},
        {"«Удалить» the selection", 0, 1, L'у', "", {0, 0}, "4"},
    };
    emptyClipboard(window_);
    for (const Step &step : steps) {
        send(vin, EM_SETSEL, step.from, step.to);
        HWND menu = openContextMenu(vin, program_.pid);
        ASSERT_NE(menu, nullptr) << step.name << ": the menu opens";
        pickByMnemonic(menu, step.letter);
        ASSERT_TRUE(waitFor([&] { return openMenu(program_.pid) == nullptr; }, std::chrono::seconds(10)))
            << step.name << ": the menu closes";
        EXPECT_EQ(shown(vin), step.text) << step.name;
        if (*step.text) {
            EXPECT_EQ(selection(vin), step.selected) << step.name;
        }
        EXPECT_EQ(clipboardText(window_), step.clipboard) << step.name;
    }
    setText(vin, L"24");
    calculate(Control::BtnCalcConverter);
    HWND menu = openContextMenu(vin, program_.pid);
    ASSERT_NE(menu, nullptr);
    pickByMnemonic(menu, L'т');
    const std::string design = clipboardText(window_);
    // Plain text with the clipboard's line ends: the program and its
    // version, then each group's inputs with their units and results as the
    // window shows them, their notes indented below.
    EXPECT_EQ(design.rfind(heading() + "\r\n\r\nРасчет преобразователя\r\nМаксимальное входное напряжение: 24 В\r\n", 0),
              0u)
        << design;
    EXPECT_NE(design.find("\r\nЧастота преобразования: 15 кГц\r\n"), std::string::npos) << design;
    EXPECT_NE(design.find("\r\nИндуктивность дросселя - L, мкГн: 222,222\r\n  "), std::string::npos) << design;
    EXPECT_NE(design.find("\r\n\r\nРасчет индуктивности\r\nD1, мм: 29,5\r\n"), std::string::npos) << design;
    EXPECT_NE(design.find("\r\nB, Тл: 2,570\r\n  Внимание: "), std::string::npos) << design;
    for (std::size_t at = design.find('\n'); at != std::string::npos; at = design.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && design[at - 1] == '\r') << "every line ends in CR LF, not the one at " << at;
}

// Keys as the keyboard sends them, to the foreground window: with Ctrl and
// Shift held, which a posted message cannot say.
void sendKeys(std::initializer_list<WORD> held, WORD key)
{
    std::vector<INPUT> inputs;
    const auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD k : held)
        add(k, false);
    add(key, false);
    add(key, true);
    for (auto k = std::rbegin(held); k != std::rend(held); ++k)
        add(*k, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST_F(MainWindow, CtrlShiftCCopiesTheDesignFromAnyControl)
{
    SetForegroundWindow(window_);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == window_; }, std::chrono::seconds(5)));
    // An input field, a button and a result field, in the order Tab reaches them.
    const std::vector<Control> order = form::tabOrder();
    for (Control focused : {Control::Edit4, Control::BtnCalcConverter, Control::Edit5}) {
        emptyClipboard(window_);
        const std::wstring before = text(control(Control::Edit4));
        while (focusOf(window_) != control(focused) && focusOf(window_) != control(order.back()))
            pressTab(window_);
        ASSERT_EQ(focusOf(window_), control(focused)) << form::controlName(focused);
        sendKeys({VK_CONTROL, VK_SHIFT}, 'C');
        waitFor([&] { return clipboardText(window_) != "<no text>"; }, std::chrono::seconds(5));
        const std::string design = clipboardText(window_);
        EXPECT_EQ(design.rfind(heading() + "\r\n\r\nРасчет преобразователя\r\n", 0), 0u)
            << form::controlName(focused) << ": " << design;
        EXPECT_NE(design.find("\r\nN: 8,853\r\n"), std::string::npos) << form::controlName(focused);
        EXPECT_EQ(text(control(Control::Edit4)), before) << "the key types nothing";
    }
}

// A click into a field, posted as the mouse gives it.
void clickInto(HWND field, int x, int y)
{
    const LPARAM point = MAKELPARAM(x, y);
    PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(field, WM_LBUTTONUP, 0, point);
}

// Whether a result field is drawn stale (in the disabled-text colour): the
// colour of its strongest ink, nearer that than the text colour.
bool drawnStale(HWND field)
{
    const Pixels pixels(field);
    const COLORREF background = pixels.dominant(wholeOf(pixels));
    auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b))
               + std::abs(GetBValue(a) - GetBValue(b));
    };
    COLORREF strongest = background;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (distance(pixels.at(x, y), background) > distance(strongest, background))
                strongest = pixels.at(x, y);
    return distance(strongest, GetSysColor(COLOR_GRAYTEXT)) < distance(strongest, GetSysColor(COLOR_WINDOWTEXT));
}

// The program's window in the foreground, for keys sent as the keyboard
// sends them (sendKeys).
bool toTheForeground(HWND window)
{
    SetForegroundWindow(window);
    return waitFor([&] { return GetForegroundWindow() == window; }, std::chrono::seconds(5));
}

// A field focused by a click into its corner, as the mouse does it.
bool clickFocus(HWND window, HWND field)
{
    clickInto(field, 2, 2);
    return waitFor([&] { return focusOf(window) == field; }, std::chrono::seconds(5));
}

// Select all (Ctrl+A) and an undo with nothing to undo (Ctrl+Z) leave every
// field's text as it was, and so change nothing: a result stays current
// (not typed over), an input's group's results stay current, the
// carry-over button stays enabled.
TEST_F(MainWindow, SelectAllAndAnUndoOfNothingEditNothing)
{
    ASSERT_TRUE(toTheForeground(window_));
    HWND inductance = field(Quantity::Inductance);
    HWND ipeak = field(Quantity::Ipeak);
    const std::string inductanceTip = toolTip(program_, window_, inductance);
    const std::string ipeakTip = toolTip(program_, window_, ipeak);
    ASSERT_EQ(linesOf(inductanceTip).front(), "222,222");
    for (Quantity q : {Quantity::Inductance, Quantity::VinMax}) {
        for (WORD key : {WORD('A'), WORD('Z')}) {
            SCOPED_TRACE(std::string(nameOf(q)) + (key == 'A' ? ": Ctrl+A" : ": Ctrl+Z"));
            HWND f = field(q);
            const std::wstring before = text(f);
            ASSERT_TRUE(clickFocus(window_, f));
            sendKeys({VK_CONTROL}, key);
            settle();
            send(f, WM_NULL);
            EXPECT_EQ(text(f), before);
            if (key == 'A') {
                EXPECT_EQ(selection(f), std::make_pair(0, static_cast<int>(before.size()))) << "all selected";
            }
            EXPECT_EQ(toolTip(program_, window_, inductance), inductanceTip) << "L neither typed over nor stale";
            EXPECT_EQ(toolTip(program_, window_, ipeak), ipeakTip) << "Ipeak not stale";
            EXPECT_FALSE(drawnStale(ipeak));
            EXPECT_TRUE(IsWindowEnabled(control(Control::BtnCarryOver))) << "the carry-over still enabled";
        }
    }
}

// Shift+F10 and the menu key open a field's context menu from the
// keyboard, at its caret (below it, within the field), an input's as a
// result's.
TEST_F(MainWindow, ShiftF10AndTheMenuKeyOpenAFieldsMenuAtItsCaret)
{
    ASSERT_TRUE(toTheForeground(window_));
    const struct {
        const char *name;
        std::vector<WORD> held;
        WORD key;
    } keys[] = {{"Shift+F10", {VK_SHIFT}, VK_F10}, {"the menu key", {}, VK_APPS}};
    for (Quantity q : {Quantity::Vout, Quantity::Capacitance}) {
        for (const auto &k : keys) {
            SCOPED_TRACE(std::string(nameOf(q)) + ": " + k.name);
            HWND f = field(q);
            ASSERT_TRUE(clickFocus(window_, f));
            if (k.held.empty())
                sendKeys({}, k.key);
            else
                sendKeys({k.held.front()}, k.key);
            HWND menu = nullptr;
            ASSERT_TRUE(waitFor([&] { return (menu = openMenu(program_.pid)) != nullptr; }, std::chrono::seconds(5)))
                << "the menu opens";
            RECT at{}, rect{};
            GetWindowRect(menu, &at);
            GetWindowRect(f, &rect);
            // The click put the caret before the first character, left of
            // the field's middle (the text is centred); the menu opens below
            // its line, not at the field's middle.
            const int middleX = (rect.left + rect.right) / 2, middleY = (rect.top + rect.bottom) / 2;
            EXPECT_TRUE(at.left >= rect.left && at.left < middleX - 4 && at.top > middleY && at.top <= rect.bottom)
                << "at the caret: the menu at " << at.left << ", " << at.top << "; the field from " << rect.left
                << ", " << rect.top << " to " << rect.right << ", " << rect.bottom;
            sendKeys({}, VK_ESCAPE);
            EXPECT_TRUE(waitFor([&] { return openMenu(program_.pid) == nullptr; }, std::chrono::seconds(5)))
                << "Escape closes it";
            EXPECT_EQ(focusOf(window_), f) << "the field keeps the focus";
        }
    }
}

// The program's tooltip window showing a tool's text, if one shows it.
HWND visibleToolTip(const Program &program, HWND owner, HWND tool, const std::wstring &tip)
{
    for (HWND tips : toolTipWindows(program, owner))
        if (IsWindowVisible(tips) && toolTipIn(program, tips, owner, reinterpret_cast<UINT_PTR>(tool), TTF_IDISHWND) == tip)
            return tips;
    return nullptr;
}

// ---- Inputs: drawn whole while not focused

// The ring's L and I after the carry-over, in their 60-px fields, drawn by
// the results' rule while they do not have the focus (from the fields'
// pixels, as the result tests read them): «222,222» and «6,900» whole at
// the largest size that fits, never «222,2», nor «,90» once Tab has passed
// through them; each field's caret back at its start when Tab has left it.
// A number too long for any size is cut with the mark, its whole text in
// the tooltip and the description before the unit.
TEST_F(MainWindow, CarriedInputsAreDrawnWholeByTheResultsRuleAlsoAfterTab)
{
    const int dpi = screenDpi();
    RecordProperty("dpi", dpi);
    const bool descriptions = descriptionsReachScreenReaders(window_, program_.pid);
    send(control(Control::BtnCarryOver), BM_CLICK);
    const struct {
        Quantity input;
        const wchar_t *text;
    } carried[] = {{Quantity::WantedInductance, L"222,222"}, {Quantity::Current, L"6,900"}};
    const auto expectDrawn = [&](Quantity input, const std::wstring &whole, Fit fit, const char *when) {
        SCOPED_TRACE(std::string(when) + ": " + nameOf(input) + " «" + utf8(whole) + "»");
        HWND f = field(input);
        ASSERT_NE(focusOf(window_), f);
        EXPECT_EQ(text(f), whole) << "the field holds the whole text";
        const std::optional<Fit> drawn = expectDrawnFit(Pixels(f), whole, dpi);
        ASSERT_TRUE(drawn);
        EXPECT_STREQ(fitName(*drawn), fitName(fit));
        const std::string hint = form::inputHint(form::fieldOf(input));
        const std::string tip = fit == Fit::Whole ? hint : utf8(whole) + "\n" + hint;
        EXPECT_EQ(toolTip(program_, window_, f), tip);
        if (descriptions) {
            EXPECT_EQ(utf8(Accessible(f).description()), tip);
        }
    };
    for (const auto &c : carried)
        expectDrawn(c.input, c.text, Fit::Whole, "carried");

    // From h by Tab: into L (its whole text selected, the control's own
    // scrolled to the caret at its end), the ring's button, I, then B.
    ASSERT_TRUE(clickFocus(window_, field(Quantity::CoreHeight)));
    for (Quantity next : {Quantity::WantedInductance, Quantity::Current}) {
        while (focusOf(window_) != field(next))
            pressTab(window_);
        pressKey(window_, VK_END);
        ASSERT_TRUE(waitFor([&] { return selection(field(next)).first == static_cast<int>(text(field(next)).size()); },
                            std::chrono::seconds(5)));
    }
    pressTab(window_);
    ASSERT_EQ(focusOf(window_), field(Quantity::FluxDensity));
    for (const auto &c : carried) {
        expectDrawn(c.input, c.text, Fit::Whole, "after Tab");
        EXPECT_EQ(selection(field(c.input)), std::make_pair(0, 0)) << nameOf(c.input) << ": the caret at the start";
    }

    setText(field(Quantity::WantedInductance), L"-1234567,890123");
    expectDrawn(Quantity::WantedInductance, L"-1234567,890123", Fit::Marked, "too long");
}

// The click that gives an input the focus puts its caret where it pointed
// in the drawing (smaller than the control's own text at the design font):
// at the first glyph drawn, the start; just past the last, the end.
TEST_F(MainWindow, AClickIntoADrawnInputPutsTheCaretWhereItPointed)
{
    send(control(Control::BtnCarryOver), BM_CLICK);
    HWND wanted = field(Quantity::WantedInductance);
    const int length = static_cast<int>(text(wanted).size());
    ASSERT_EQ(length, 7) << "«222,222»";
    const Pixels drawn(wanted);
    const auto [inkLeft, inkRight] = drawn.inkColumns(wholeOf(drawn), drawn.dominant(wholeOf(drawn)));
    ASSERT_GE(inkLeft, 0);
    const struct {
        const char *where;
        int x;
        int caret;
    } clicks[] = {{"past the last glyph", inkRight + 1, length}, {"at the first glyph", inkLeft, 0}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.where);
        ASSERT_TRUE(clickFocus(window_, field(Quantity::CoreHeight)));
        clickInto(wanted, click.x, drawn.height() / 2);
        ASSERT_TRUE(waitFor([&] { return focusOf(window_) == wanted; }, std::chrono::seconds(5)));
        send(wanted, WM_NULL);
        EXPECT_EQ(selection(wanted), std::make_pair(click.caret, click.caret));
    }
}

// ---- Tooltips beside their fields

// Moves the program's window to the left of the screen's work area, so that
// the tooltips beside its fields have room on the right (form/tooltipplace.h
// puts them left of a field only where the screen has none).
RECT toTheWorkAreasLeft(HWND window)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    send(window, WM_NULL);
    return work;
}

// Whether the screen's work area has room for a tooltip right of a field.
bool roomOnTheRight(HWND tips, HWND fieldWindow)
{
    RECT work{}, tip{}, f{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(tips, &tip);
    GetWindowRect(fieldWindow, &f);
    return f.right + MulDiv(form::kToolTipGap, screenDpi(), 96) + (tip.right - tip.left) <= work.right;
}

// Whether a tooltip stands beside its field as the form layer places it:
// right of the field where the screen has room, else left of it; top
// aligned with it; over no edit field of the field's group.
void expectBeside(HWND tips, HWND fieldWindow, const char *what)
{
    SCOPED_TRACE(what);
    RECT tip{}, f{};
    GetWindowRect(tips, &tip);
    GetWindowRect(fieldWindow, &f);
    if (roomOnTheRight(tips, fieldWindow)) {
        EXPECT_GE(tip.left, f.right) << "right of the field";
    } else {
        EXPECT_LE(tip.right, f.left) << "left of the field: no room on the right";
    }
    EXPECT_EQ(tip.top, f.top) << "top aligned with it";
    const Control id = *win32::controlOfId(GetDlgCtrlID(fieldWindow));
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit || row.parent != form::controlRow(id).parent)
            continue;
        RECT other{}, overlap{};
        GetWindowRect(control(GetParent(fieldWindow), row.id), &other);
        EXPECT_FALSE(IntersectRect(&overlap, &tip, &other)) << "over " << row.name;
    }
}

// What the keyboard focus shows beside a field — a result's notes, an
// input's unit and range — stands right of the field and top aligned with
// it, so that N's notes cover neither B nor another field of the group;
// Escape hides it. A click into an input shows nothing.
TEST_F(MainWindow, FocusTooltipsStandBesideTheirFieldsOverNoFieldOfTheGroup)
{
    toTheWorkAreasLeft(window_);
    const std::vector<Control> order = form::tabOrder();
    for (Quantity q : {Quantity::Turns, Quantity::FluxDensity, Quantity::WantedInductance, Quantity::Vout}) {
        SCOPED_TRACE(nameOf(q));
        HWND f = field(q);
        const std::wstring tip = utf16FromUtf8(toolTip(program_, window_, f));
        ASSERT_FALSE(tip.empty());
        // Tab into it from the stop before it (an edit field: a click there
        // presses nothing).
        const auto at = std::find(order.begin(), order.end(), form::fieldOf(q));
        ASSERT_TRUE(at != order.begin() && at != order.end());
        ASSERT_TRUE(clickFocus(window_, control(*(at - 1))));
        pressTab(window_);
        ASSERT_EQ(focusOf(window_), f);
        HWND tips = nullptr;
        ASSERT_TRUE(waitFor([&] { return (tips = visibleToolTip(program_, window_, f, tip)) != nullptr; },
                            std::chrono::seconds(5)))
            << "shown on the focus from the keyboard";
        expectBeside(tips, f, "the focus tooltip");
        pressKey(window_, VK_ESCAPE);
        EXPECT_TRUE(waitFor([&] { return visibleToolTip(program_, window_, f, tip) == nullptr; },
                            std::chrono::seconds(5)))
            << "Escape hides it";
    }
    HWND wanted = field(Quantity::WantedInductance);
    const std::wstring hint = utf16FromUtf8(form::inputHint(Control::Edit15));
    ASSERT_TRUE(clickFocus(window_, field(Quantity::CoreHeight)));
    ASSERT_TRUE(clickFocus(window_, wanted));
    settle();
    EXPECT_EQ(visibleToolTip(program_, window_, wanted, hint), nullptr) << "a click shows no tooltip on the focus";
}

// A tooltip shown by hovering stands beside what it tells of too, and
// never over the one the keyboard focus shows: with N's notes up beside N,
// the disabled carry-over button's reason, hovered, keeps clear of them.
TEST_F(MainWindow, HoveredTooltipsStandBesideWhatTheyTellOfClearOfTheFocusedOne)
{
    toTheWorkAreasLeft(window_);
    const auto hover = [&](HWND over) {
        RECT rect{};
        GetWindowRect(over, &rect);
        SetCursorPos(0, 0);
        settle();
        SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    HWND current = field(Quantity::Current);
    const std::wstring hint = utf16FromUtf8(form::inputHint(Control::Edit16));
    hover(current);
    HWND tips = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tips = visibleToolTip(program_, window_, current, hint)) != nullptr; },
                        std::chrono::seconds(5)))
        << "hovering I shows its unit";
    expectBeside(tips, current, "I's hover tooltip");
    SetCursorPos(0, 0);

    setText(field(Quantity::IoutMax), L"7");  // the converter's results out of date
    HWND button = control(Control::BtnCarryOver);
    ASSERT_FALSE(IsWindowEnabled(button));
    HWND turns = field(Quantity::Turns);
    const std::wstring notes = utf16FromUtf8(toolTip(program_, window_, turns));
    ASSERT_TRUE(clickFocus(window_, field(Quantity::Permeability)));
    pressTab(window_);
    ASSERT_EQ(focusOf(window_), turns);
    HWND notesTips = nullptr;
    ASSERT_TRUE(waitFor([&] { return (notesTips = visibleToolTip(program_, window_, turns, notes)) != nullptr; },
                        std::chrono::seconds(5)));
    // (Left of N, on a screen too narrow, the notes would lie over the button.)
    ASSERT_TRUE(roomOnTheRight(notesTips, turns)) << "the screen has room for N's notes right of N";
    const std::wstring reason = utf16FromUtf8(toolTip(program_, window_, button));
    hover(button);
    HWND reasonTips = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reasonTips = visibleToolTip(program_, window_, button, reason)) != nullptr; },
                        std::chrono::seconds(5)))
        << "hovering the disabled button shows why";
    SetCursorPos(0, 0);
    ASSERT_NE(reasonTips, notesTips);
    EXPECT_TRUE(IsWindowVisible(notesTips)) << "N's notes stay";
    RECT a{}, b{}, overlap{}, buttonRect{};
    GetWindowRect(notesTips, &a);
    GetWindowRect(reasonTips, &b);
    GetWindowRect(button, &buttonRect);
    EXPECT_FALSE(IntersectRect(&overlap, &a, &b)) << "the two tooltips do not overlap";
    EXPECT_GE(b.left, buttonRect.right) << "the reason right of the button";
}

TEST_F(MainWindow, AResultFieldsMenuCopiesTheDesignWithWhatIsStale)
{
    setText(field(Quantity::CoreHeight), L"10");  // the ring's results no longer hold
    HWND menu = openContextMenu(field(Quantity::Turns), program_.pid);
    ASSERT_NE(menu, nullptr);
    pickByMnemonic(menu, L'т');
    const std::string design = clipboardText(window_);
    EXPECT_NE(design.find("\r\nh, мм: 10\r\n"), std::string::npos) << design;
    EXPECT_NE(design.find("\r\nN: 8,853 (устарело)\r\n"), std::string::npos) << design;
    EXPECT_NE(design.find("\r\nB, Тл: 2,570 (устарело)\r\n"), std::string::npos) << design;
}

TEST_F(MainWindow, AResultsTooltipAndAccessibleValueFollowWhatTheFieldHolds)
{
    HWND inductance = field(Quantity::Inductance);
    ASSERT_EQ(linesOf(toolTip(program_, window_, inductance)).front(), "222,222");
    setText(inductance, L"");
    type(inductance, L"abc");
    // Typed over: no computed result any more, the user's own number.
    EXPECT_EQ(toolTip(program_, window_, inductance), std::string("abc\n") + form::kTypedOverNote);
    const Accessible accessible(inductance);
    EXPECT_EQ(utf8(accessible.value()), "abc");
}

TEST_F(MainWindow, EveryInputFieldTellsItsUnitAndUsualRange)
{
    const bool descriptions = descriptionsReachScreenReaders(window_, program_.pid);
    RecordProperty("descriptions", descriptions ? "read" : "not passed on by the system");
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit || !form::isInputField(row.id))
            continue;
        const std::string hint = form::inputHint(row.id);
        EXPECT_FALSE(hint.empty()) << row.name;
        EXPECT_EQ(toolTip(program_, window_, control(row.id)), hint) << row.name << "'s tooltip";
        if (descriptions) {
            const Accessible accessible(control(row.id));
            EXPECT_EQ(utf8(accessible.description()), hint) << row.name << "'s accessible description";
        }
    }
}

TEST_F(MainWindow, ResultsThatDoNotBelongToTheCurrentInputsAreMarkedStale)
{
    const Quantity converter[] = {Quantity::Iripple, Quantity::Ipeak, Quantity::DutyCycle, Quantity::Inductance,
                                  Quantity::Capacitance};
    const Quantity toroid[] = {Quantity::Turns, Quantity::FluxDensity};
    const std::string note = form::kStaleNote;
    const bool descriptions = descriptionsReachScreenReaders(window_, program_.pid);
    RecordProperty("descriptions", descriptions ? "read" : "not passed on by the system");
    auto expectStale = [&](Quantity result, bool stale, const char *when) {
        SCOPED_TRACE(std::string(when) + ": " + nameOf(result) + (stale ? " stale" : " current"));
        HWND f = field(result);
        EXPECT_EQ(drawnStale(f), stale) << "drawn in the disabled-text colour";
        if (stale) {
            EXPECT_FALSE(markDrawn(f)) << "a stale result has no warning mark";
        }
        // The whole text first; the stale note instead of the checks' notes.
        const std::string tip = toolTip(program_, window_, f);
        EXPECT_EQ(linesOf(tip).front(), shown(f));
        if (stale) {
            EXPECT_EQ(tip, (text(f).empty() ? std::string() : utf8(text(f)) + "\n") + note);
        }
        EXPECT_EQ(linesOf(tip).back() == note, stale);
        if (descriptions) {
            const Accessible accessible(f);
            EXPECT_EQ(utf8(accessible.description()) == note, stale);
        }
    };
    for (Quantity q : converter)
        expectStale(q, false, "at start");
    setText(field(Quantity::VinMax), L"36");
    for (Quantity q : converter)
        expectStale(q, true, "Vin edited");
    for (Quantity q : toroid)
        expectStale(q, false, "Vin edited");
    calculate(Control::BtnCalcConverter);
    for (Quantity q : converter)
        expectStale(q, false, "calculated");
    // A run that fails after Iripple and Ipeak: those are new, the rest
    // left from before.
    setText(field(Quantity::VinMax), L"0");
    PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
    HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
    ASSERT_NE(box, nullptr) << "Vin 0 fails";
    ASSERT_TRUE(closeMessageBox(box, readMessageBox(box)));
    for (Quantity q : {Quantity::Iripple, Quantity::Ipeak})
        expectStale(q, false, "Vin 0");
    for (Quantity q : {Quantity::DutyCycle, Quantity::Inductance, Quantity::Capacitance})
        expectStale(q, true, "Vin 0");
}

// ---- The design checks: warnings marked and told

// Each result field, step after step: the warning mark in its pixels and a
// tooltip line beginning «Внимание: » exactly where the checks warn (Wine
// passes no accessible descriptions on, so the tooltip tells); a stale
// result says it is stale and nothing more, a typed-over one that it was
// typed by hand.
TEST_F(MainWindow, DesignWarningsAreMarkedAndToldWhereTheChecksWarn)
{
    const std::vector<Quantity> results = {Quantity::Inductance, Quantity::Capacitance, Quantity::Ipeak,
                                           Quantity::Iripple,    Quantity::DutyCycle,   Quantity::Turns,
                                           Quantity::FluxDensity};
    const std::vector<Quantity> converter = {Quantity::Inductance, Quantity::Capacitance, Quantity::Ipeak,
                                             Quantity::Iripple, Quantity::DutyCycle};
    struct Step {
        const char *what;
        std::function<void()> act;
        std::vector<Quantity> warned;
        std::vector<Quantity> stale;
        std::vector<Quantity> typedOver = {};
    };
    const std::vector<Step> steps = {
        {"defaults: B saturates the core", [] {}, {Quantity::FluxDensity}, {}},
        {"Vout 30: every converter result too",
         [&] {
             setText(field(Quantity::Vout), L"30");
             calculate(Control::BtnCalcConverter);
         },
         {Quantity::Inductance, Quantity::Capacitance, Quantity::Ipeak, Quantity::Iripple, Quantity::DutyCycle,
          Quantity::FluxDensity},
         {}},
        {"B typed over", [&] { type(field(Quantity::FluxDensity), L"1"); },
         converter,
         {},
         {Quantity::FluxDensity}},
        {"N typed over, the toroid calculated again",
         [&] {
             type(field(Quantity::Turns), L"9");
             calculate(Control::BtnCalcToroid);
         },
         {Quantity::Inductance, Quantity::Capacitance, Quantity::Ipeak, Quantity::Iripple, Quantity::DutyCycle,
          Quantity::FluxDensity},
         {}},
        {"Vin edited", [&] { setText(field(Quantity::VinMax), L"36"); }, {Quantity::FluxDensity}, converter},
        {"I 0,5: B 0,161 T",
         [&] {
             setText(field(Quantity::Current), L"0,5");
             calculate(Control::BtnCalcToroid);
         },
         {},
         converter},
    };
    const std::string note = form::kStaleNote;
    const auto in = [](const std::vector<Quantity> &list, Quantity q) {
        return std::find(list.begin(), list.end(), q) != list.end();
    };
    for (const Step &step : steps) {
        step.act();
        for (Quantity q : results) {
            const bool warned = in(step.warned, q);
            const bool stale = in(step.stale, q);
            const bool typedOver = in(step.typedOver, q);
            SCOPED_TRACE(std::string(step.what) + ": " + nameOf(q) + (warned ? " warned" : "")
                         + (stale ? " stale" : "") + (typedOver ? " typed over" : ""));
            HWND f = field(q);
            const std::string tip = toolTip(program_, window_, f);
            EXPECT_EQ(markDrawn(f), warned) << "the warning mark";
            EXPECT_EQ(toldWarning(tip), warned) << tip;
            EXPECT_EQ(linesOf(tip).front(), shown(f)) << "the whole text first";
            if (stale) {
                EXPECT_EQ(tip, shown(f) + "\n" + note) << "the stale note alone";
                EXPECT_TRUE(drawnStale(f));
            }
            if (typedOver) {
                EXPECT_EQ(tip, shown(f) + "\n" + form::kTypedOverNote) << "the typed-over note alone";
                EXPECT_TRUE(drawnStale(f)) << "grey, not focused";
            }
        }
    }
    EXPECT_EQ(shown(field(Quantity::FluxDensity)), "0,161");
}

// Vin 0: every result the failed run wrote carries a warning (Vout is not
// below Vin), the rest are stale without it.
TEST_F(MainWindow, AnInputNotAboveZeroWarnsOnTheResultsWritten)
{
    setText(field(Quantity::VinMax), L"0");
    PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
    HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
    ASSERT_NE(box, nullptr) << "Vin 0 fails";
    ASSERT_TRUE(closeMessageBox(box, readMessageBox(box)));
    for (Quantity q : {Quantity::Iripple, Quantity::Ipeak}) {
        const std::string tip = toolTip(program_, window_, field(q));
        EXPECT_TRUE(toldWarning(tip)) << nameOf(q) << ": " << tip;
        EXPECT_TRUE(markDrawn(field(q))) << nameOf(q);
    }
    for (Quantity q : {Quantity::DutyCycle, Quantity::Inductance, Quantity::Capacitance}) {
        EXPECT_FALSE(toldWarning(toolTip(program_, window_, field(q)))) << nameOf(q);
        EXPECT_FALSE(markDrawn(field(q))) << nameOf(q);
    }
}

// ---- A focused result field: drawn as it is unfocused

// The first and last columns where two readings of one field differ;
// {-1, -1} where they do not.
std::pair<int, int> differingColumns(const Pixels &a, const Pixels &b)
{
    int first = -1, last = -1;
    if (a.width() != b.width() || a.height() != b.height())
        return {0, std::max(a.width(), b.width()) - 1};
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.at(x, y) != b.at(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

struct FocusCase {
    const char *name;
    Inputs inputs;  // typed before both calculations run again
};

class FocusedResultTest : public MainWindow, public ::testing::WithParamInterface<FocusCase> {};

// Every result field, focused, shows exactly what it shows unfocused — the
// whole text at its fitted size or its start and the cut mark, its ink
// inside the field, the warning mark beside the field — but for the caret:
// with the caret where a click put it, at the end and at the start (never a
// text scrolled to the caret, its first digit gone, or a glyph cut at the
// field's edge). All selected, the highlight lies over the drawn text.
TEST_P(FocusedResultTest, EveryResultFieldShowsFocusedWhatItShowsUnfocused)
{
    const FocusCase &row = GetParam();
    const int dpi = screenDpi();
    RecordProperty("dpi", dpi);
    setInputs(row.inputs);
    calculate(Control::BtnCalcConverter);
    calculate(Control::BtnCalcToroid);
    // Wider than this, a difference is more than the caret.
    const int caretColumns = MulDiv(2, dpi, 96);
    for (const form::ControlRow &result : form::mainFormControls()) {
        if (result.kind != form::ControlKind::Edit || !form::isResultField(result.id))
            continue;
        SCOPED_TRACE(std::string(row.name) + ": " + result.name + " «" + shown(control(result.id)) + "»");
        HWND f = control(result.id);
        const std::wstring whole = text(f);
        ASSERT_NE(focusOf(window_), f);
        const Pixels unfocused(f);
        ASSERT_TRUE(expectDrawnFit(unfocused, whole, dpi)) << "unfocused";
        const bool warned = toldWarning(toolTip(program_, window_, f));
        EXPECT_EQ(markDrawn(f), warned) << "the warning mark beside the field";
        if (warned) {
            EXPECT_LE(warningMarkOf(f).bounds.right(), rectInParent(f).left) << "the mark outside the field";
        }
        const auto [inkLeft, inkRight] = unfocused.inkColumns(wholeOf(unfocused), unfocused.dominant(wholeOf(unfocused)));

        RECT client{};
        GetClientRect(f, &client);
        clickInto(f, client.right / 2, client.bottom / 2);
        ASSERT_TRUE(waitFor([&] { return focusOf(window_) == f; }, std::chrono::seconds(5)));
        const int length = static_cast<int>(whole.size());
        const struct {
            const char *where;
            WPARAM key;
            int caret;  // where the key puts it; -1: where the click did
        } carets[] = {{"clicked", 0, -1}, {"at the end", VK_END, length}, {"at the start", VK_HOME, 0}};
        for (const auto &caret : carets) {
            if (caret.key) {
                pressKey(window_, caret.key);
                ASSERT_TRUE(waitFor([&] { return selection(f) == std::make_pair(caret.caret, caret.caret); },
                                    std::chrono::seconds(5)))
                    << caret.where;
            }
            send(f, WM_NULL);
            const Pixels focused(f);
            const auto [first, last] = differingColumns(unfocused, focused);
            EXPECT_TRUE(first < 0 || last - first < caretColumns)
                << "focused, caret " << caret.where << ": the drawing differs in columns " << first << " to " << last
                << " (unfocused ink in " << inkLeft << " to " << inkRight << ")";
        }
        send(f, EM_SETSEL, 0, -1);
        send(f, WM_NULL);
        {
            // The highlight from the first glyph to the last.
            const Pixels selected(f);
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            int first = -1, last = -1;
            for (int x = 0; x < selected.width(); ++x)
                for (int y = 0; y < selected.height(); ++y)
                    if (selected.at(x, y) == highlight) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
            EXPECT_GE(first, 0) << "all selected, the highlight shows";
            EXPECT_LE(first, inkLeft + 1) << "the highlight starts at the first glyph";
            EXPECT_GE(last, inkRight - 1) << "the highlight reaches the last glyph";
        }
        EXPECT_EQ(text(f), whole) << "the field still holds the whole text";
    }
}

INSTANTIATE_TEST_SUITE_P(Results, FocusedResultTest,
                         ::testing::Values(FocusCase{"Defaults", {}},
                                           // L «-277,778», every converter result warned.
                                           FocusCase{"Vout30", {{Quantity::Vout, L"30"}}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A result with notes tells them beside the field while it has the keyboard
// focus, as a hover does: Tab into it shows its tooltip, and the next key,
// Escape or the focus leaving take it away. A stale result tells nothing
// there.
TEST_F(MainWindow, AFocusedResultWithNotesShowsItsTooltipBesideIt)
{
    HWND flux = field(Quantity::FluxDensity);
    HWND current = field(Quantity::Current);  // B's place in the tab order comes right after I
    const std::wstring tip = utf16FromUtf8(toolTip(program_, window_, flux));
    ASSERT_TRUE(toldWarning(utf8(tip))) << "B is warned as the window opens";
    const auto tabInto = [&] {
        clickInto(current, 2, 2);
        ASSERT_TRUE(waitFor([&] { return focusOf(window_) == current; }, std::chrono::seconds(5)));
        pressTab(window_);
        ASSERT_EQ(focusOf(window_), flux);
    };
    const auto shownBeside = [&] { return visibleToolTip(program_, window_, flux, tip) != nullptr; };

    toTheWorkAreasLeft(window_);
    tabInto();
    ASSERT_TRUE(waitFor(shownBeside, std::chrono::seconds(5))) << "shown on the focus";
    expectBeside(visibleToolTip(program_, window_, flux, tip), flux, "beside the field, not over it");
    pressKey(window_, VK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !shownBeside(); }, std::chrono::seconds(5))) << "Escape hides it";

    tabInto();
    ASSERT_TRUE(waitFor(shownBeside, std::chrono::seconds(5)));
    pressKey(window_, VK_END);
    EXPECT_TRUE(waitFor([&] { return !shownBeside(); }, std::chrono::seconds(5))) << "any key hides it";

    tabInto();
    ASSERT_TRUE(waitFor(shownBeside, std::chrono::seconds(5)));
    clickInto(current, 2, 2);
    EXPECT_TRUE(waitFor([&] { return !shownBeside(); }, std::chrono::seconds(5))) << "the focus leaving hides it";

    // Stale, it has no notes to tell.
    setText(current, L"7");
    const std::wstring staleTip = utf16FromUtf8(toolTip(program_, window_, flux));
    ASSERT_EQ(linesOf(utf8(staleTip)).back(), form::kStaleNote);
    tabInto();
    settle();
    EXPECT_EQ(visibleToolTip(program_, window_, flux, staleTip), nullptr) << "a stale result shows no tooltip on focus";
}

// The marks are part of their fields for the pointer: beside a result the
// checks warn of, the warning mark (and no other); beside a current result
// with notes and no warning, the notes mark (N, with its turns, AL, wire,
// layers and loss); the program's tooltip has a tool over each that tells
// the field's tooltip, and hovering it shows that. A stale result has
// neither, nor a tool beside it.
TEST_F(MainWindow, TheMarksBesideResultsTellTheirFieldsTooltipToThePointer)
{
    // The tool under a point of the window's client area: its text, and
    // the tooltip window that has it.
    HWND tipsOfTheMark = nullptr;
    const auto toolAt = [&](POINT point) -> std::optional<std::string> {
        for (HWND tips : toolTipWindows(program_, window_)) {
            void *remote = VirtualAllocEx(program_.process.get(), nullptr, sizeof(TTHITTESTINFOW), MEM_COMMIT,
                                          PAGE_READWRITE);
            if (!remote)
                continue;
            TTHITTESTINFOW hit{};
            hit.hwnd = window_;
            hit.pt = point;
            hit.ti.cbSize = sizeof(hit.ti);
            std::optional<std::string> found;
            if (WriteProcessMemory(program_.process.get(), remote, &hit, sizeof(hit), nullptr)
                && send(tips, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(remote))
                && ReadProcessMemory(program_.process.get(), remote, &hit, sizeof(hit), nullptr)) {
                const std::optional<std::wstring> text =
                    toolTipIn(program_, tips, window_, hit.ti.uId, hit.ti.uFlags & TTF_IDISHWND);
                found = text ? utf8(*text) : "<no text>";
            }
            VirtualFreeEx(program_.process.get(), remote, 0, MEM_RELEASE);
            if (found) {
                tipsOfTheMark = tips;
                return found;
            }
        }
        return std::nullopt;
    };
    const struct {
        Quantity result;
        bool warned;
    } marked[] = {{Quantity::FluxDensity, true}, {Quantity::Turns, false}};
    for (const auto &m : marked) {
        SCOPED_TRACE(nameOf(m.result));
        HWND f = field(m.result);
        const std::string tip = toolTip(program_, window_, f);
        EXPECT_EQ(toldWarning(tip), m.warned) << tip;
        EXPECT_GE(linesOf(tip).size(), 2u) << "notes to tell: " << tip;
        EXPECT_EQ(markDrawn(f), m.warned) << "the warning mark";
        EXPECT_EQ(notesMarkDrawn(f), !m.warned) << "the notes mark";
        const form::Rect mark = m.warned ? warningMarkOf(f).bounds : notesMarkOf(f).bounds;
        const POINT centre{mark.left + mark.width / 2, mark.top + mark.height / 2};
        tipsOfTheMark = nullptr;
        EXPECT_EQ(toolAt(centre).value_or("<no tool>"), tip) << "the tool over the mark";
        POINT onScreen = centre;
        ClientToScreen(window_, &onScreen);
        SetCursorPos(onScreen.x, onScreen.y);
        ASSERT_NE(tipsOfTheMark, nullptr);
        EXPECT_TRUE(waitFor([&] { return visibleToolTip(program_, window_, f, utf16FromUtf8(tip)) != nullptr; },
                            std::chrono::seconds(5)))
            << "hovering the mark shows the field's tooltip";
        SetCursorPos(0, 0);
        waitFor([&] { return !IsWindowVisible(tipsOfTheMark); }, std::chrono::seconds(5));
    }

    setText(field(Quantity::VinMax), L"36");  // the converter's results stale
    HWND inductance = field(Quantity::Inductance);
    ASSERT_EQ(linesOf(toolTip(program_, window_, inductance)).back(), form::kStaleNote);
    EXPECT_TRUE(markPlaceEmpty(inductance)) << "no mark beside a stale result";
    const form::Rect gap = notesMarkOf(inductance).bounds;
    EXPECT_FALSE(toolAt(POINT{gap.left + gap.width / 2, gap.top + gap.height / 2})) << "no tool beside it";
}

// A warned result keeps its mark beside it while focused; the first
// keystroke makes it a result typed over: the mark goes, the text keeps the
// ordinary ink while it is typed and turns stale-grey once the focus leaves.
TEST_F(MainWindow, AWarnedResultKeepsItsMarkWhileFocusedUntilTypedOver)
{
    HWND flux = field(Quantity::FluxDensity);
    ASSERT_TRUE(toldWarning(toolTip(program_, window_, flux)));
    RECT client{};
    GetClientRect(flux, &client);
    clickInto(flux, client.right - 2, client.bottom / 2);
    ASSERT_TRUE(waitFor([&] { return focusOf(window_) == flux; }, std::chrono::seconds(5)));
    pressKey(window_, VK_END);
    const int length = static_cast<int>(text(flux).size());
    ASSERT_TRUE(waitFor([&] { return selection(flux) == std::make_pair(length, length); }, std::chrono::seconds(5)));
    send(flux, WM_NULL);
    EXPECT_TRUE(markDrawn(flux)) << "focused";
    type(flux, L"5");
    EXPECT_FALSE(markDrawn(flux)) << "typed over";
    EXPECT_TRUE(markPlaceEmpty(flux)) << "the mark's place cleared";
    EXPECT_EQ(toolTip(program_, window_, flux), shown(flux) + "\n" + form::kTypedOverNote);
    EXPECT_FALSE(drawnStale(flux)) << "the ordinary ink while it is typed";
    clickInto(field(Quantity::Current), 2, 2);
    ASSERT_TRUE(waitFor([&] { return focusOf(window_) != flux; }, std::chrono::seconds(5)));
    send(flux, WM_NULL);
    EXPECT_TRUE(drawnStale(flux)) << "grey once the focus has left";
}

TEST_F(MainWindow, AFailedCalculationShowsAModalErrorBox)
{
    HWND vin = field(Quantity::VinMax);
    const std::string inductance = shown(field(Quantity::Inductance));
    setText(vin, L"abc");  // as if pasted: typing cannot put it there
    PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
    HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
    ASSERT_NE(box, nullptr) << "a box captioned Voltrane";
    const MessageBoxContent content = readMessageBox(box);
    EXPECT_EQ(utf8(content.text), "'abc' is not a valid floating point value.");
    EXPECT_TRUE(content.errorIcon);
    EXPECT_FALSE(IsWindowEnabled(window_)) << "the box is modal";
    EXPECT_TRUE(closeMessageBox(box, content)) << "OK closes the box";
    EXPECT_EQ(shown(field(Quantity::Inductance)), inductance) << "after the failure L keeps its text";
}

TEST_F(MainWindow, AHugePasteIsEchoedShortenedInABoxThatFitsTheScreen)
{
    setText(field(Quantity::VinMax), std::wstring(5000, L'7') + L"x");
    PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
    HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
    ASSERT_NE(box, nullptr);
    const MessageBoxContent content = readMessageBox(box);
    RECT rect{};
    GetWindowRect(box, &rect);
    EXPECT_NE(content.text.find(L'…'), std::wstring::npos) << "shortened in the middle: " << utf8(content.text.substr(0, 200));
    EXPECT_LT(content.text.size(), 200u);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_LE(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(closeMessageBox(box, content));
}

// ---- The About window

TEST_F(MainWindow, TheAboutWindowOpensModalAndCentredAndClosesWithEscape)
{
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "first opening" : "second opening");
        PostMessageW(control(Control::BtnAbout), BM_CLICK, 0, 0);
        HWND about = waitTopLevel(L"#32770", kAboutCaption, program_.pid);
        ASSERT_NE(about, nullptr) << "the About button opens the About window";
        EXPECT_FALSE(IsWindowEnabled(window_)) << "modal";
        EXPECT_EQ(GetWindow(about, GW_OWNER), window_) << "over the main window";
        RECT main{}, rect{};
        GetWindowRect(window_, &main);
        GetWindowRect(about, &rect);
        EXPECT_LE(std::abs((main.left + main.right) - (rect.left + rect.right)), 2) << "centred";
        EXPECT_LE(std::abs((main.top + main.bottom) - (rect.top + rect.bottom)), 2) << "centred";
        std::wstring texts;
        for (HWND child : children(about))
            texts += text(child) + L"\n";
        // The date the build was configured with (cmake/settings.cmake).
        const std::wstring memoStart =
            kTitle + L" версия от \r\n" + utf16FromUtf8(identity::kReleaseDateShown) + L"    \r\n";
        EXPECT_NE(texts.find(memoStart), std::wstring::npos)
            << "the name and the version date in " << utf8(texts);
        EXPECT_NE(texts.find(L"Сайт разработчика "), std::wstring::npos) << "the link in " << utf8(texts);
        // Its text is named for screen readers, where the system passes the
        // program's annotations on (the main window's tell).
        if (round == 1 && descriptionsReachScreenReaders(window_, program_.pid)) {
            HWND memo = FindWindowExW(about, nullptr, L"Edit", nullptr);
            ASSERT_NE(memo, nullptr);
            EXPECT_EQ(utf8(Accessible(memo).name()), form::kAboutMemoName);
        }

        pressKey(about, VK_RETURN);
        settle();
        EXPECT_TRUE(IsWindow(about) && IsWindowVisible(about)) << "Enter does not close it";
        pressKey(about, VK_ESCAPE);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(about); })) << "Escape closes it";
        EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window_) != FALSE; })) << "the main window takes input again";
    }
}

// ---- A second copy

TEST_F(MainWindow, ASecondCopyRestoresTheMinimizedWindowAndEnds)
{
    ShowWindow(window_, SW_MINIMIZE);
    waitFor([&] { return IsIconic(window_) != FALSE; }, std::chrono::seconds(5));
    const Program second = start(programPath);
    ASSERT_TRUE(second.process) << "a second copy starts";
    EXPECT_EQ(second.waitExit(), 0) << "the second copy ends with 0";
    EXPECT_EQ(topLevelWindows(identity::kMainWindowClass, kTitle).size(), 1u) << "one main window exists afterwards";
    EXPECT_TRUE(waitFor([&] { return !IsIconic(window_); }, std::chrono::seconds(5)))
        << "the first copy's window is restored from minimized";
    second.kill();
}

// A top-level window of the driver's own, to take the activation away from
// the program; with the program's title it stands for another program's
// window that happens to carry it (a folder window open on the install
// folder). Filled with a colour no window of the program has, so that the
// screen tells whether it covers one; it counts the instance messages it
// gets, which are never meant for it.
class OtherWindow {
public:
    static constexpr COLORREF kColour = RGB(255, 0, 255);

    explicit OtherWindow(const wchar_t *title = L"driver", RECT rect = RECT{0, 0, 200, 100})
    {
        static const wchar_t kClass[] = L"VoltraneDriverOther";
        WNDCLASSEXW windowClass{};
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), kClass, &windowClass)) {
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = CreateSolidBrush(kColour);
            windowClass.lpszClassName = kClass;
            RegisterClassExW(&windowClass);
        }
        window_ = CreateWindowExW(0, kClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }
    ~OtherWindow() { DestroyWindow(window_); }
    OtherWindow(const OtherWindow &) = delete;
    OtherWindow &operator=(const OtherWindow &) = delete;
    // Active once the window manager has agreed: the system's focus events
    // may lag behind SetForegroundWindow, and would otherwise take the
    // activation back later.
    bool activate()
    {
        SetForegroundWindow(window_);
        const bool active = waitFor([&] {
            pump();
            return GetForegroundWindow() == window_;
        }, std::chrono::seconds(5));
        const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < settled) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return active && GetForegroundWindow() == window_;
    }
    // The driver's window needs its messages handled while it lives.
    void pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    HWND hwnd() const { return window_; }
    int instanceMessages() const { return instanceMessages_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
        auto *self = reinterpret_cast<OtherWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == identity::kInstanceMessage)
            ++self->instanceMessages_;
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    int instanceMessages_ = 0;
};

TEST_F(MainWindow, ReactivationSelectsTheWholeTextOfTheFocusedField)
{
    HWND vin = field(Quantity::VinMax);
    ASSERT_EQ(focusOf(window_), vin);
    send(vin, EM_SETSEL, 1, 1);  // a caret inside the text, as after a click
    {
        OtherWindow other;
        ASSERT_TRUE(other.activate()) << "the driver's window takes the activation";
        SetForegroundWindow(window_);
        ASSERT_TRUE(waitFor([&] {
            other.pump();
            return GetForegroundWindow() == window_;
        }, std::chrono::seconds(5))) << "the program's window is active again";
    }
    const std::pair<int, int> all{0, static_cast<int>(text(vin).size())};
    waitFor([&] { return selection(vin) == all; }, std::chrono::seconds(5));
    EXPECT_EQ(focusOf(window_), vin);
    EXPECT_EQ(selection(vin), all);
}

TEST_F(MainWindow, ASecondCopyBringsTheAboutWindowForwardWhileItIsOpen)
{
    PostMessageW(control(Control::BtnAbout), BM_CLICK, 0, 0);
    HWND about = waitTopLevel(L"#32770", kAboutCaption, program_.pid);
    ASSERT_NE(about, nullptr);
    OtherWindow other;
    ASSERT_TRUE(other.activate()) << "the driver's window takes the activation";
    const Program second = start(programPath);
    ASSERT_TRUE(second.process);
    EXPECT_EQ(second.waitExit(), 0);
    EXPECT_TRUE(waitFor([&] {
        other.pump();
        return GetForegroundWindow() == about;
    }, std::chrono::seconds(5))) << "the About window is in front, not the disabled main window "
                                 << "(foreground " << GetForegroundWindow() << ", main " << window_ << ", About "
                                 << about << ", last active popup " << GetLastActivePopup(window_) << ")";
    pressKey(about, VK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(about); }));
    second.kill();
}

// How many pixels of a window's client area the screen shows in a colour,
// and how many it shows at all (the rest is off the screen).
std::pair<int, int> screenPixelsOfColour(HWND window, COLORREF colour)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT onScreen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT shown{};
    if (!IntersectRect(&shown, &onScreen, &screen))
        return {0, 0};
    const int width = shown.right - shown.left, height = shown.bottom - shown.top;
    HDC source = GetDC(nullptr);
    const std::vector<COLORREF> pixels = copyPixels(source, shown.left, shown.top, width, height);
    ReleaseDC(nullptr, source);
    const int count = static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
    return {count, width * height};
}

// A second start while another program's window carries our title, opened
// after ours and on top of it (as a folder window on the install folder
// does): the start hands over to our window only, which comes out on top and
// active; when only the foreign window carries the title, it opens its own.
struct ForeignTitleCase {
    const char *name;
    bool running;  // a copy of the program runs; else the driver holds the marker, as a copy ending would
    enum class Front { Main, About, ErrorBox } front;  // what the running copy shows in front
    bool minimized;
};

const ForeignTitleCase kForeignTitleCases[] = {
    {"CoveredMainWindow", true, ForeignTitleCase::Front::Main, false},
    {"CoveredAndMinimizedMainWindow", true, ForeignTitleCase::Front::Main, true},
    {"CoveredAboutWindow", true, ForeignTitleCase::Front::About, false},
    {"CoveredErrorBox", true, ForeignTitleCase::Front::ErrorBox, false},
    {"OnlyAForeignWindowHasTheTitle", false, ForeignTitleCase::Front::Main, false},
};

class ForeignTitleTest : public ::testing::TestWithParam<ForeignTitleCase> {};

TEST_P(ForeignTitleTest, ASecondStartHandsOverToOurWindowOnly)
{
    const ForeignTitleCase &row = GetParam();
    Program first;
    KernelHandle marker;
    HWND main = nullptr;
    HWND front = nullptr;
    RECT cover{100, 100, 700, 600};
    if (row.running) {
        first = start(programPath);
        ASSERT_TRUE(first.process);
        main = waitTopLevel(identity::kMainWindowClass, kTitle, first.pid);
        ASSERT_NE(main, nullptr);
        waitFor([&] { return focusOf(main) != main; }, std::chrono::seconds(5));
        front = main;
        if (row.front == ForeignTitleCase::Front::About) {
            PostMessageW(control(main, Control::BtnAbout), BM_CLICK, 0, 0);
            front = waitTopLevel(L"#32770", kAboutCaption, first.pid);
        } else if (row.front == ForeignTitleCase::Front::ErrorBox) {
            setText(field(main, Quantity::VinMax), L"abc");
            PostMessageW(control(main, Control::BtnCalcConverter), BM_CLICK, 0, 0);
            front = waitTopLevel(L"#32770", kTitle, first.pid);
        }
        ASSERT_NE(front, nullptr) << "the running copy shows its window in front";
        // Wider than our window and what it shows in front (a box is
        // centred on the screen, not always inside the window) by more than
        // any frame on every side.
        RECT mainRect{}, frontRect{};
        GetWindowRect(main, &mainRect);
        GetWindowRect(front, &frontRect);
        UnionRect(&cover, &mainRect, &frontRect);
        InflateRect(&cover, 40, 40);
        if (row.minimized) {
            ShowWindow(main, SW_MINIMIZE);
            ASSERT_TRUE(waitFor([&] { return IsIconic(main) != FALSE; }, std::chrono::seconds(5)));
        }
    } else {
        marker.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32,
                                        utf16FromUtf8(identity::kMarkerName).c_str()));
        ASSERT_TRUE(marker && GetLastError() != ERROR_ALREADY_EXISTS) << "the driver holds the marker";
    }

    OtherWindow foreign(kTitle.c_str(), cover);
    ASSERT_TRUE(foreign.activate()) << "the foreign window takes the activation";
    if (front && !row.minimized) {
        const auto [covered, shown] = screenPixelsOfColour(front, OtherWindow::kColour);
        ASSERT_TRUE(shown > 0 && covered == shown) << "the foreign window covers ours: " << covered << " of "
                                                   << shown << " pixels";
    }

    const Program second = start(programPath);
    ASSERT_TRUE(second.process);
    if (row.running) {
        int code = -1;
        waitFor([&] {
            foreign.pump();
            code = second.waitExit(std::chrono::milliseconds(0));
            return code != -1;
        });
        EXPECT_EQ(code, 0) << "the second start ends with 0";
        std::pair<int, int> covered{-1, -1};
        const bool onTop = waitFor([&] {
            foreign.pump();
            covered = screenPixelsOfColour(front, OtherWindow::kColour);
            return GetForegroundWindow() == front && !IsIconic(main) && covered.second > 0 && covered.first == 0;
        }, std::chrono::seconds(5));
        EXPECT_TRUE(onTop) << "our window is active and on top: foreground " << GetForegroundWindow() << " (ours "
                           << front << ", foreign " << foreign.hwnd() << "), minimized " << IsIconic(main) << ", "
                           << covered.first << " of " << covered.second << " pixels still the foreign window's";
        EXPECT_EQ(topLevelWindows(identity::kMainWindowClass, kTitle).size(), 1u) << "one main window";
        for (HWND raised : {main, front})
            EXPECT_FALSE(GetWindowLongW(raised, GWL_EXSTYLE) & WS_EX_TOPMOST) << "on top of the ordinary windows only";
    } else {
        HWND own = nullptr;
        waitFor([&] {
            foreign.pump();
            own = waitTopLevel(identity::kMainWindowClass, kTitle, second.pid, std::chrono::milliseconds(0));
            return own != nullptr || second.waitExit(std::chrono::milliseconds(0)) != -1;
        });
        EXPECT_NE(own, nullptr) << "the start opens its own window (exit code "
                                << second.waitExit(std::chrono::milliseconds(0)) << ")";
        if (own) {
            PostMessageW(own, WM_CLOSE, 0, 0);
            EXPECT_EQ(second.waitExit(), 0);
        }
    }
    foreign.pump();
    EXPECT_EQ(foreign.instanceMessages(), 0) << "no instance message went to the foreign window";

    if (row.front == ForeignTitleCase::Front::About) {
        pressKey(front, VK_ESCAPE);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(front); }));
    } else if (row.front == ForeignTitleCase::Front::ErrorBox) {
        EXPECT_TRUE(closeMessageBox(front, readMessageBox(front)));
    }
    if (main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(first.waitExit(), 0);
    }
    first.kill();
    second.kill();
}

INSTANTIATE_TEST_SUITE_P(SecondStart, ForeignTitleTest, ::testing::ValuesIn(kForeignTitleCases),
                         [](const ::testing::TestParamInfo<ForeignTitleCase> &info) { return info.param.name; });

// Starts close together, as two quick clicks on an icon make them: the first
// copy's window appears a good while after its start, and every later start
// must hand over to it rather than open a window of its own.
struct QuickStartsCase {
    const char *name;
    int delayMs;  // after the first start
    int extraStarts;
};

const QuickStartsCase kQuickStartsCases[] = {
    {"SecondAtOnce", 0, 1},
    {"SecondAfter50ms", 50, 1},
    {"SecondAfter200ms", 200, 1},
    {"TenAtOnce", 0, 10},
};

class QuickStartsTest : public ::testing::TestWithParam<QuickStartsCase> {};

TEST_P(QuickStartsTest, OpenOneMainWindow)
{
    const QuickStartsCase &row = GetParam();
    std::vector<Program> starts;
    starts.push_back(start(programPath));
    std::this_thread::sleep_for(std::chrono::milliseconds(row.delayMs));
    for (int i = 0; i < row.extraStarts; ++i)
        starts.push_back(start(programPath));
    for (const Program &program : starts)
        ASSERT_TRUE(program.process);

    HWND window = waitTopLevel(identity::kMainWindowClass, kTitle, 0);
    ASSERT_NE(window, nullptr) << "a main window opens";
    const DWORD owner = processOf(window);
    for (const Program &program : starts) {
        if (program.pid == owner)
            continue;
        EXPECT_EQ(program.waitExit(), 0) << "every start but the window's own ends with 0";
    }
    // Anything a start would have opened on its own is up by now.
    settle();
    EXPECT_EQ(topLevelWindows(identity::kMainWindowClass, kTitle).size(), 1u) << "one main window";

    PostMessageW(window, WM_CLOSE, 0, 0);
    for (const Program &program : starts) {
        EXPECT_EQ(program.waitExit(), 0);
        program.kill();
    }
}

INSTANTIATE_TEST_SUITE_P(SecondStart, QuickStartsTest, ::testing::ValuesIn(kQuickStartsCases),
                         [](const ::testing::TestParamInfo<QuickStartsCase> &info) { return info.param.name; });

// A first copy that ends before its window exists (killed, or failed while
// starting): the start waiting for that window takes over and is the running
// copy. The first copy here is one held suspended before it ran a line, named
// in the marker as its owner, as a copy is between taking the marker and
// showing its window.
TEST(SecondStart, AFirstCopyEndingBeforeItsWindowLeavesTheWaitingStartToRun)
{
    const Program first = start(programPath, CREATE_SUSPENDED);
    ASSERT_TRUE(first.process);
    KernelHandle marker(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, guard::kMarkerSize,
                                           utf16FromUtf8(identity::kMarkerName).c_str()));
    ASSERT_TRUE(marker && GetLastError() != ERROR_ALREADY_EXISTS) << "the driver sets up the marker";
    auto *contents = static_cast<guard::MarkerContents *>(
        MapViewOfFile(marker.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(guard::MarkerContents)));
    ASSERT_NE(contents, nullptr);
    contents->ownerProcessId = static_cast<LONG>(first.pid);

    const Program second = start(programPath);
    ASSERT_TRUE(second.process);
    // While the first copy lives the second waits for its window.
    EXPECT_EQ(waitTopLevel(identity::kMainWindowClass, kTitle, 0, std::chrono::seconds(1)), nullptr)
        << "no window while the first copy is starting";
    EXPECT_EQ(second.waitExit(std::chrono::milliseconds(0)), -1) << "the second start waits";

    // The first copy ends without a window; the marker stays, held by the
    // waiting start (and the driver).
    TerminateProcess(first.process.get(), 1);
    UnmapViewOfFile(contents);
    marker.reset();
    HWND window = waitTopLevel(identity::kMainWindowClass, kTitle, second.pid);
    ASSERT_NE(window, nullptr) << "the waiting start opens the window";

    // It is the running copy now: the next start hands over to it.
    const Program third = start(programPath);
    ASSERT_TRUE(third.process);
    EXPECT_EQ(third.waitExit(), 0) << "a later start hands over";
    EXPECT_EQ(topLevelWindows(identity::kMainWindowClass, kTitle).size(), 1u) << "one main window";

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.waitExit(), 0);
    for (const Program *program : {&first, &second, &third})
        program->kill();
}

// An installer that removes or replaces the program's files asks it to close
// first: the Restart Manager with WM_QUERYENDSESSION and WM_ENDSESSION with
// ENDSESSION_CLOSEAPP, the package itself (where there is no Restart
// Manager) by running "voltrane.exe /close". The program holds no data, so
// it agrees and closes, whatever it shows.
struct CloseRequestCase {
    const char *name;
    enum class Front { Main, About, ErrorBox } front;
    bool byCloseCommand;
};

const CloseRequestCase kCloseRequestCases[] = {
    {"MainWindow", CloseRequestCase::Front::Main, false},
    {"AboutWindowOpen", CloseRequestCase::Front::About, false},
    {"ErrorBoxOpen", CloseRequestCase::Front::ErrorBox, false},
    {"MainWindowByTheCloseCommand", CloseRequestCase::Front::Main, true},
    {"AboutWindowOpenByTheCloseCommand", CloseRequestCase::Front::About, true},
    {"ErrorBoxOpenByTheCloseCommand", CloseRequestCase::Front::ErrorBox, true},
};

class CloseRequestTest : public MainWindow, public ::testing::WithParamInterface<CloseRequestCase> {};

TEST_P(CloseRequestTest, AnInstallersCloseRequestClosesTheProgram)
{
    const CloseRequestCase &row = GetParam();
    if (row.front == CloseRequestCase::Front::About) {
        PostMessageW(control(Control::BtnAbout), BM_CLICK, 0, 0);
        ASSERT_NE(waitTopLevel(L"#32770", kAboutCaption, program_.pid), nullptr);
    } else if (row.front == CloseRequestCase::Front::ErrorBox) {
        setText(field(Quantity::VinMax), L"abc");
        PostMessageW(control(Control::BtnCalcConverter), BM_CLICK, 0, 0);
        ASSERT_NE(waitTopLevel(L"#32770", kTitle, program_.pid), nullptr);
    }
    if (row.byCloseCommand) {
        const Program closer = start(programPath, 0, L"/close");
        ASSERT_TRUE(closer.process);
        const int code = closer.waitExit();
        EXPECT_EQ(code, 0) << "the close command ends with 0";
        EXPECT_EQ(program_.waitExit(std::chrono::milliseconds(0)), 0) << "once the running copy has ended";
        closer.kill();
    } else {
        DWORD_PTR agreed = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000,
                                        &agreed));
        EXPECT_TRUE(agreed) << "it agrees to close";
        EXPECT_TRUE(IsWindow(window_)) << "and waits for the request itself";
        SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000, nullptr);
    }
    EXPECT_EQ(program_.waitExit(), 0) << "the program ends with 0";
    EXPECT_TRUE(topLevelWindows(identity::kMainWindowClass, kTitle).empty()) << "no main window is left or opened";
}

INSTANTIATE_TEST_SUITE_P(Removal, CloseRequestTest, ::testing::ValuesIn(kCloseRequestCases),
                         [](const ::testing::TestParamInfo<CloseRequestCase> &info) { return info.param.name; });

// The close command while a copy is starting, as an upgrade or a removal
// right after the program's start makes it: the copy holds the marker but
// has no window yet. The command waits for that window and closes it: no
// copy is left running from the files the installer removes.
struct CloseWhileStartingCase {
    const char *name;
    int delayMs;  // after the copy's start
};

const CloseWhileStartingCase kCloseWhileStartingCases[] = {
    {"AtOnce", 0},
    {"After50ms", 50},
    {"After200ms", 200},
};

class CloseWhileStartingTest : public ::testing::TestWithParam<CloseWhileStartingCase> {};

TEST_P(CloseWhileStartingTest, TheCloseCommandEndsTheStartingCopy)
{
    const CloseWhileStartingCase &row = GetParam();
    const Program copy = start(programPath);
    ASSERT_TRUE(copy.process);
    std::this_thread::sleep_for(std::chrono::milliseconds(row.delayMs));
    const Program closer = start(programPath, 0, L"/close");
    ASSERT_TRUE(closer.process);
    EXPECT_EQ(closer.waitExit(), 0) << "the close command ends with 0";
    EXPECT_EQ(copy.waitExit(std::chrono::seconds(5)), 0) << "the starting copy has ended, as closed";
    EXPECT_TRUE(topLevelWindows(identity::kMainWindowClass, kTitle).empty()) << "no main window is left";
    copy.kill();
    closer.kill();
}

INSTANTIATE_TEST_SUITE_P(Removal, CloseWhileStartingTest, ::testing::ValuesIn(kCloseWhileStartingCases),
                         [](const ::testing::TestParamInfo<CloseWhileStartingCase> &info) { return info.param.name; });

// A copy that holds the marker and never shows a window (here one held
// suspended before it ran a line, named in the marker as its owner, as a
// copy hung on its way to its window): the close command waits for the
// window as a second start does, 5 s, and then ends with a non-zero code,
// for the copy is still there.
TEST(Removal, TheCloseCommandFailsOnACopyThatShowsNoWindow)
{
    const Program hung = start(programPath, CREATE_SUSPENDED);
    ASSERT_TRUE(hung.process);
    KernelHandle marker(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, guard::kMarkerSize,
                                           utf16FromUtf8(identity::kMarkerName).c_str()));
    ASSERT_TRUE(marker && GetLastError() != ERROR_ALREADY_EXISTS) << "the driver sets up the marker";
    auto *contents = static_cast<guard::MarkerContents *>(
        MapViewOfFile(marker.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(guard::MarkerContents)));
    ASSERT_NE(contents, nullptr);
    contents->ownerProcessId = static_cast<LONG>(hung.pid);

    const Program closer = start(programPath, 0, L"/close");
    ASSERT_TRUE(closer.process);
    EXPECT_EQ(closer.waitExit(std::chrono::seconds(2)), -1) << "it waits for the copy's window";
    const int code = closer.waitExit();
    EXPECT_TRUE(code != 0 && code != -1) << "it ends with a non-zero code once the wait is over, got " << code;
    EXPECT_EQ(hung.waitExit(std::chrono::milliseconds(0)), -1) << "the copy it could not close is still there";
    hung.kill();
    closer.kill();
    UnmapViewOfFile(contents);
}

// ---- Colours of the system's scheme
//
// Wine reads the scheme (HKCU\Control Panel\Colors) once per session, so
// these tests check the window against the scheme of the session they run
// in: scripts/test-windows.sh runs the driver in the standard scheme and
// again in a high-contrast one (white text on black).

std::string schemeName()
{
    return "text " + colourName(GetSysColor(COLOR_WINDOWTEXT)) + " on " + colourName(GetSysColor(COLOR_WINDOW));
}

// The session's scheme, density and visual styles, where the caller names
// those it set up (VOLTRANE_DRIVER_WINDOW_COLOUR="R G B", VOLTRANE_DRIVER_DPI,
// VOLTRANE_DRIVER_VISUAL_STYLES=on|off): a run meant
// for a high-contrast scheme must not pass in the standard one unnoticed.
TEST(Session, HasTheSchemeAndDensityTheCallerSetUp)
{
    const char *colour = std::getenv("VOLTRANE_DRIVER_WINDOW_COLOUR");
    const char *dpi = std::getenv("VOLTRANE_DRIVER_DPI");
    const char *styles = std::getenv("VOLTRANE_DRIVER_VISUAL_STYLES");  // "on" or "off"
    if (!colour && !dpi && !styles)
        GTEST_SKIP() << "the caller names no scheme or density";
    if (colour) {
        int r = -1, g = -1, b = -1;
        ASSERT_EQ(std::sscanf(colour, "%d %d %d", &r, &g, &b), 3) << colour;
        EXPECT_EQ(colourName(GetSysColor(COLOR_WINDOW)), colourName(RGB(r, g, b)));
    }
    if (dpi) {
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), std::atoi(dpi));
        ReleaseDC(nullptr, screen);
    }
    if (styles) {
        using IsThemeActiveFunction = BOOL(WINAPI *)();
        HMODULE uxtheme = LoadLibraryW(L"uxtheme.dll");
        const auto isThemeActive = uxtheme ? reinterpret_cast<IsThemeActiveFunction>(reinterpret_cast<void *>(
                                                 GetProcAddress(uxtheme, "IsThemeActive")))
                                           : nullptr;
        ASSERT_NE(isThemeActive, nullptr);
        EXPECT_EQ(isThemeActive() ? "on" : "off", std::string(styles)) << "visual styles";
    }
}

// The ink of a group box's caption in its line (strip): the frame's top line
// passes through the same strip, and is no sign of a caption, so its rows
// are left out (those with ink in the strip's last quarter, which no caption
// reaches), and so are the frame's sides.
int captionInk(const Pixels &pixels, RECT strip, COLORREF background)
{
    const int side = MulDiv(6, screenDpi(), 96);
    const int quarter = strip.left + (strip.right - strip.left) * 3 / 4;
    int ink = 0;
    for (int y = strip.top; y < strip.bottom; ++y) {
        if (pixels.inkCount(RECT{quarter, y, strip.right - side, y + 1}, background) > 0)
            continue;  // a row of the frame's line
        ink += pixels.inkCount(RECT{strip.left + side, y, quarter, y + 1}, background);
    }
    return ink;
}

TEST_F(MainWindow, EveryLabelAndGroupCaptionIsDrawnInTheSchemesColours)
{
    RecordProperty("scheme", schemeName());
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    ASSERT_TRUE(Pixels::isInk(GetSysColor(COLOR_WINDOWTEXT), window)) << "a readable scheme: " << schemeName();
    const Pixels whole(window_);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(colourName(whole.dominant(wholeOf(whole))), colourName(window)) << "the window's background";
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Label && row.kind != form::ControlKind::GroupBox)
            continue;
        const Pixels pixels(control(row.id));
        ASSERT_FALSE(pixels.empty()) << row.name;
        RECT area = wholeOf(pixels);
        if (row.kind == form::ControlKind::GroupBox)  // the caption's line, above the frame's inside
            area.bottom = std::min<LONG>(area.bottom, MulDiv(form::kControlFont.pixelSize + 4, dpiOf(window_), 96));
        const COLORREF background = pixels.dominant(area);
        EXPECT_EQ(colourName(background), colourName(window)) << row.name << "'s background in " << schemeName();
        const int ink = row.kind == form::ControlKind::GroupBox ? captionInk(pixels, area, background)
                                                               : pixels.inkCount(area, background);
        EXPECT_GT(ink, 10) << row.name << "'s text is visible in " << schemeName();
    }
}

// The dimension marks (D1, D2, h, their lines and arrows: the picture's
// black ink) show on what the picture is drawn on, in every scheme and at
// every size: each of their stored pixels is drawn as ink against the paper.
TEST_F(MainWindow, ThePicturesDimensionMarksShowOnItsPaper)
{
    HWND picture = control(Control::ImgInductor);
    const Pixels pixels(picture);
    ASSERT_FALSE(pixels.empty());
    const win32::PicturePixels &stored = win32::kInductorPicture;
    const COLORREF paper = pixels.at(0, 0);
    RecordProperty("paper", colourName(paper));
    int marks = 0, shown = 0;
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x) {
            const std::uint32_t p = stored.pixels[y * stored.width + x];
            const bool black = (p >> 24) >= 230 && ((p >> 16) & 0xFF) <= 64 && ((p >> 8) & 0xFF) <= 64
                               && (p & 0xFF) <= 64;
            if (!black)
                continue;
            ++marks;
            // The pixels it is drawn into at the window's size.
            const RECT block{x * pixels.width() / stored.width, y * pixels.height() / stored.height,
                             std::max((x + 1) * pixels.width() / stored.width, x * pixels.width() / stored.width + 1),
                             std::max((y + 1) * pixels.height() / stored.height,
                                      y * pixels.height() / stored.height + 1)};
            shown += pixels.inkCount(block, paper) > 0;
        }
    ASSERT_GT(marks, 200) << "the stored picture has its marks";
    EXPECT_GE(shown * 100, marks * 95) << shown << " of the marks' " << marks << " pixels show on "
                                       << colourName(paper) << " in " << schemeName();
}

TEST_F(MainWindow, TheAboutWindowsTextsAreDrawnInTheSchemesColours)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    PostMessageW(control(Control::BtnAbout), BM_CLICK, 0, 0);
    HWND about = waitTopLevel(L"#32770", kAboutCaption, program_.pid);
    ASSERT_NE(about, nullptr);
    const Pixels dialog(about);
    EXPECT_EQ(colourName(dialog.dominant(wholeOf(dialog))), colourName(window)) << "the window's background";
    for (HWND child : children(about)) {
        const Pixels pixels(child);
        ASSERT_FALSE(pixels.empty());
        const COLORREF background = pixels.dominant(wholeOf(pixels));
        EXPECT_EQ(colourName(background), colourName(window)) << shown(child) << " in " << schemeName();
        if (className(child) != L"Edit") {
            EXPECT_GT(pixels.inkCount(wholeOf(pixels), background), 10) << shown(child) << " in " << schemeName();
            continue;
        }
        // The memo: every line with text shows ink (the name, the version,
        // the author).
        const int lines = static_cast<int>(send(child, EM_GETLINECOUNT));
        for (int line = 0; line < lines; ++line) {
            const int first = static_cast<int>(send(child, EM_LINEINDEX, line));
            if (send(child, EM_LINELENGTH, first) == 0)
                continue;
            const int top = HIWORD(send(child, EM_POSFROMCHAR, first));
            const int bottom = line + 1 < lines
                                   ? HIWORD(send(child, EM_POSFROMCHAR, send(child, EM_LINEINDEX, line + 1)))
                                   : pixels.height();
            EXPECT_GT(pixels.inkCount(RECT{0, top, pixels.width(), bottom}, background), 10)
                << "line " << line << " of the memo in " << schemeName();
        }
    }
    pressKey(about, VK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(about); }));
}

// ---- Starts in other settings

TEST(Settings, WithThePointAsSeparatorDefaultsResultsAndTypingUseIt)
{
    // Where the user's separator is the point, the fractional defaults are
    // written with it, the results too, and a typed comma becomes a point.
    const UserSetting point(L"Control Panel\\International", L"sDecimal", L".");
    ASSERT_TRUE(point.ok()) << "the regional settings take the point as separator";
    const Program program = start(programPath);
    HWND window = waitTopLevel(identity::kMainWindowClass, kTitle, program.pid);
    ASSERT_NE(window, nullptr) << "with the point the window opens";
    EXPECT_TRUE(topLevelWindows(L"#32770", kTitle, program.pid).empty()) << "no error box shows";
    EXPECT_EQ(shown(field(window, Quantity::OuterDiameter)), "29.5");
    EXPECT_EQ(shown(field(window, Quantity::Inductance)), "222.222");
    EXPECT_EQ(shown(field(window, Quantity::Turns)), "8.853");
    HWND vout = field(window, Quantity::Vout);
    setText(vout, L"");
    type(vout, L"1,5");
    EXPECT_EQ(shown(vout), "1.5") << "a typed comma becomes the point";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitExit(), 0) << "closing the window ends the program with 0";
    program.kill();
}

TEST(Settings, AMarkerThatCannotBeCreatedIsReportedAndTheProgramEnds)
{
    // An object of another kind holds the marker's name.
    KernelHandle squatter(CreateMutexW(nullptr, FALSE, utf16FromUtf8(identity::kMarkerName).c_str()));
    ASSERT_NE(squatter, nullptr) << "a mutex takes the marker's name";
    const Program program = start(programPath);
    HWND box = waitTopLevel(L"#32770", kTitle, program.pid);
    EXPECT_NE(box, nullptr) << "a box reports it";
    if (box) {
        const MessageBoxContent content = readMessageBox(box);
        EXPECT_TRUE(!content.text.empty() && content.text.back() != L'.') << "the system's message: "
                                                                          << utf8(content.text);
        EXPECT_TRUE(topLevelWindows(identity::kMainWindowClass, kTitle, program.pid).empty())
            << "no main window is created";
        closeMessageBox(box, content);
    }
    const int code = program.waitExit();
    EXPECT_TRUE(code != 0 && code != -1) << "the program ends with a non-zero code, got " << code;
    program.kill();
}

// ---- The ring picker
//
// The picker's list is a ListView: its texts, headers and rectangles are read
// through memory in the program's process (the system copies no common
// control's structure from one process to another). What it should show is
// the form layer's picker for the same request, made here as the program
// makes it: the flow on the main window's texts.

const std::wstring kPickerCaption = utf16FromUtf8(form::kPickerCaption);

// Memory in another process for a message's structure and its texts.
class RemoteMemory {
public:
    RemoteMemory(const Program &program, std::size_t bytes)
        : process_(program.process.get()),
          at_(VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)),
          bytes_(bytes)
    {
    }
    RemoteMemory(const RemoteMemory &) = delete;
    RemoteMemory &operator=(const RemoteMemory &) = delete;
    ~RemoteMemory()
    {
        if (at_)
            VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
    }
    bool ok() const { return at_ != nullptr; }
    char *at(std::size_t offset = 0) const { return static_cast<char *>(at_) + offset; }
    LPARAM lParam(std::size_t offset = 0) const { return reinterpret_cast<LPARAM>(at(offset)); }
    bool write(const void *data, std::size_t size, std::size_t offset = 0) const
    {
        return at_ && offset + size <= bytes_ && WriteProcessMemory(process_, at(offset), data, size, nullptr);
    }
    bool read(void *data, std::size_t size, std::size_t offset = 0) const
    {
        return at_ && offset + size <= bytes_ && ReadProcessMemory(process_, at(offset), data, size, nullptr);
    }
    // A text of at most `chars` characters written at `offset`.
    std::wstring text(std::size_t offset, std::size_t chars) const
    {
        std::vector<wchar_t> buffer(chars + 1, L'\0');
        if (!read(buffer.data(), chars * sizeof(wchar_t), offset))
            return L"<unreadable>";
        return buffer.data();
    }

private:
    HANDLE process_;
    void *at_;
    std::size_t bytes_;
};

constexpr std::size_t kRemoteChars = 512;

// The text of a list's cell, as the list shows it.
std::wstring cellText(const Program &program, HWND list, int item, form::PickerColumn column)
{
    RemoteMemory memory(program, sizeof(LVITEMW) + (kRemoteChars + 1) * sizeof(wchar_t));
    LVITEMW cell{};
    cell.iSubItem = static_cast<int>(column);
    cell.pszText = reinterpret_cast<wchar_t *>(memory.at(sizeof(LVITEMW)));
    cell.cchTextMax = kRemoteChars;
    if (!memory.write(&cell, sizeof(cell)))
        return L"<no memory>";
    send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), memory.lParam());
    return memory.text(sizeof(LVITEMW), kRemoteChars);
}

std::vector<std::string> columnTexts(const Program &program, HWND list, form::PickerColumn column, int rows)
{
    std::vector<std::string> texts;
    for (int i = 0; i < rows; ++i)
        texts.push_back(utf8(cellText(program, list, i, column)));
    return texts;
}

HWND headerOf(HWND list)
{
    return reinterpret_cast<HWND>(send(list, LVM_GETHEADER));
}

// A header item's caption and format (HDF_SORTUP, HDF_SORTDOWN, …).
std::pair<std::wstring, int> headerItem(const Program &program, HWND header, int index)
{
    RemoteMemory memory(program, sizeof(HDITEMW) + (kRemoteChars + 1) * sizeof(wchar_t));
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = reinterpret_cast<wchar_t *>(memory.at(sizeof(HDITEMW)));
    item.cchTextMax = kRemoteChars;
    if (!memory.write(&item, sizeof(item)) || !send(header, HDM_GETITEMW, static_cast<WPARAM>(index), memory.lParam())
        || !memory.read(&item, sizeof(item)))
        return {L"<no item>", 0};
    return {memory.text(sizeof(HDITEMW), kRemoteChars), item.fmt};
}

// A rectangle a control hands back through memory, for a message whose
// WPARAM is `index` and whose RECT may carry a request in its left member.
RECT remoteRect(const Program &program, HWND window, UINT message, WPARAM index, LONG request = 0)
{
    RemoteMemory memory(program, sizeof(RECT));
    RECT rect{request, 0, 0, 0};
    if (!memory.write(&rect, sizeof(rect)) || !send(window, message, index, memory.lParam())
        || !memory.read(&rect, sizeof(rect)))
        return RECT{};
    return rect;
}

int selectedItem(HWND list)
{
    return static_cast<int>(send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int itemCount(HWND list)
{
    return static_cast<int>(send(list, LVM_GETITEMCOUNT));
}

// Clicks into a window at a point of its client area, as the mouse does.
void clickAt(HWND window, POINT at, bool twice = false)
{
    const LPARAM point = MAKELPARAM(at.x, at.y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(window, WM_LBUTTONUP, 0, point);
    if (twice) {
        PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        PostMessageW(window, WM_LBUTTONUP, 0, point);
    }
    send(window, WM_NULL);
}

POINT middleOf(const RECT &rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A text with the line ends an edit control shows.
std::string withCrLf(const std::u32string &text)
{
    std::string out;
    for (char c : toUtf8(text)) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The request the program's flow gives for the picker after its start (and
// the carry-over, when `carry`), with `inputs` typed into the fields after,
// made the same way here: the flow on the main window's texts.
struct PickerOpening {
    std::optional<form::PickerRequest> request;
    std::vector<std::string> reports;  // the error boxes' texts
};
PickerOpening pickerOpening(bool carry, const std::vector<std::pair<Quantity, std::u32string>> &inputs = {})
{
    form::fake::FakeWindow window(U',');
    form::MainFormFlow flow(window, window);
    flow.firstShow(U',');
    if (carry)
        flow.carryOver(U',');
    for (const auto &[quantity, value] : inputs) {
        window.texts[form::fieldOf(quantity)] = toUtf8(value);
        flow.inputEdited(form::fieldOf(quantity));
    }
    PickerOpening opening;
    opening.request = flow.pickerRequest(U',');
    for (const auto &report : window.reports)
        opening.reports.push_back(report.text);
    return opening;
}

form::PickerRequest carriedRequest()
{
    return pickerOpening(true).request.value_or(form::PickerRequest{});
}

class PickerWindow : public MainWindow {
protected:
    // The carry-over, then «Подбор…»: the picker for the carried design.
    HWND openCarried()
    {
        calculate(Control::BtnCarryOver);
        return open();
    }
    HWND open()
    {
        PostMessageW(control(Control::BtnPickRing), BM_CLICK, 0, 0);
        picker_ = waitPicker();
        return picker_;
    }
    // The picker: a dialog of that caption owned by the main window (a
    // confirmation box over it has the caption too).
    HWND waitPicker()
    {
        HWND found = nullptr;
        waitFor([&] {
            for (HWND w : topLevelWindows(L"#32770", kPickerCaption, program_.pid))
                if (GetWindow(w, GW_OWNER) == window_)
                    found = w;
            return found != nullptr;
        });
        return found;
    }
    // A box over the picker.
    HWND waitBoxOver(HWND owner)
    {
        HWND found = nullptr;
        waitFor([&] {
            for (HWND w : topLevelWindows(L"#32770", kPickerCaption, program_.pid))
                if (GetWindow(w, GW_OWNER) == owner)
                    found = w;
            return found != nullptr;
        });
        return found;
    }
    HWND pickerControl(form::PickerControl c) const { return GetDlgItem(picker_, win32::pickerControlId(c)); }
    HWND list() const { return pickerControl(form::PickerControl::LvPickerRings); }
    bool closed() { return waitFor([&] { return !IsWindow(picker_); }); }
    // Types a filter and waits for the list to show `rows` rows.
    bool filter(const std::wstring &typed, int rows)
    {
        type(pickerControl(form::PickerControl::EdtPickerFilter), typed);
        return waitFor([&] { return itemCount(list()) == rows; }, std::chrono::seconds(5));
    }
    // Every field of the main window, in the table's order.
    std::vector<std::string> allFields() const
    {
        std::vector<std::string> texts;
        for (const form::ControlRow &row : form::mainFormControls())
            if (row.kind == form::ControlKind::Edit)
                texts.push_back(shown(control(row.id)));
        return texts;
    }
    std::vector<std::string> ringInputs() const
    {
        std::vector<std::string> texts;
        for (Quantity q : {Quantity::OuterDiameter, Quantity::InnerDiameter, Quantity::CoreHeight, Quantity::Permeability})
            texts.push_back(shown(field(q)));
        return texts;
    }

    HWND picker_ = nullptr;
};

TEST_F(PickerWindow, OpensModalCentredAndResizableAtItsDesignedSize)
{
    // Where the picker has room to be centred on the main window.
    SetWindowPos(window_, nullptr, MulDiv(120, screenDpi(), 96), MulDiv(160, screenDpi(), 96), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND picker = openCarried();
    ASSERT_NE(picker, nullptr) << "«Подбор…» opens «Подбор кольца»";
    EXPECT_FALSE(IsWindowEnabled(window_)) << "modal";
    RECT main{}, rect{}, client{};
    GetWindowRect(window_, &main);
    GetWindowRect(picker, &rect);
    EXPECT_LE(std::abs((main.left + main.right) - (rect.left + rect.right)), 2) << "centred";
    EXPECT_LE(std::abs((main.top + main.bottom) - (rect.top + rect.bottom)), 2) << "centred";
    GetClientRect(picker, &client);
    const form::Size designed = form::pickerClientSize(screenDpi());
    EXPECT_EQ(client.right, designed.width) << "at " << screenDpi() << " dpi";
    EXPECT_EQ(client.bottom, designed.height) << "at " << screenDpi() << " dpi";
    EXPECT_TRUE(GetWindowLongW(picker, GWL_STYLE) & WS_THICKFRAME) << "resizable";
    // Never dragged smaller than its design (the system carries this
    // message's structure across).
    MINMAXINFO asked{};
    send(picker, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked));
    EXPECT_EQ(asked.ptMinTrackSize.x, rect.right - rect.left);
    EXPECT_EQ(asked.ptMinTrackSize.y, rect.bottom - rect.top);

    // Every control of its table, of the kind the table names, with its caption.
    const auto kindClass = [](form::PickerControlKind kind) -> std::wstring {
        switch (kind) {
        case form::PickerControlKind::Label: return L"Static";
        case form::PickerControlKind::Edit: return L"Edit";
        case form::PickerControlKind::Choice: return L"ComboBox";
        case form::PickerControlKind::CheckBox: return L"Button";
        case form::PickerControlKind::List: return WC_LISTVIEWW;
        case form::PickerControlKind::Curve: return win32::kCurveViewClass;
        case form::PickerControlKind::Note: return L"Edit";
        case form::PickerControlKind::Button: return L"Button";
        }
        return L"?";
    };
    for (const form::PickerControlRow &row : form::pickerFormControls()) {
        HWND child = pickerControl(row.id);
        ASSERT_NE(child, nullptr) << row.name;
        EXPECT_EQ(lstrcmpiW(className(child).c_str(), kindClass(row.kind).c_str()), 0)
            << row.name << " is a " << utf8(className(child));
        if (*row.text) {
            EXPECT_EQ(shown(child), row.text) << row.name;
        }
    }
    HWND choice = pickerControl(form::PickerControl::CmbPickerKind);
    EXPECT_EQ(GetWindowLongW(choice, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    ASSERT_EQ(send(choice, CB_GETCOUNT), static_cast<LRESULT>(form::kPickerKindCaptions.size()));
    EXPECT_EQ(send(choice, CB_GETCURSEL), 0) << "«Все» chosen";
    // A list in report view, one row selected, the selection shown unfocused too.
    const LONG style = GetWindowLongW(list(), GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_TRUE(send(list(), LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT);
    EXPECT_EQ(focusOf(picker), pickerControl(form::pickerTabOrder().front())) << "the filter has the focus";
    pressKey(picker, VK_ESCAPE);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window_) != FALSE; })) << "the main window takes input again";
}

TEST_F(PickerWindow, ListsTheRingsThatCarryTheCarriedDesignAsThePickerRanksThem)
{
    const form::RingPicker expected(carriedRequest());
    ASSERT_EQ(expected.rowCount(), 142u) << "the rings that work for the default converter";
    ASSERT_NE(openCarried(), nullptr);
    HWND header = headerOf(list());
    ASSERT_EQ(send(header, HDM_GETITEMCOUNT), static_cast<LRESULT>(form::kPickerColumnCount));
    for (const form::PickerColumnRow &column : form::pickerColumns()) {
        const int index = static_cast<int>(column.id);
        EXPECT_EQ(utf8(headerItem(program_, header, index).first), column.header);
        EXPECT_GE(send(list(), LVM_GETCOLUMNWIDTH, index), MulDiv(column.width, screenDpi(), 96)) << column.header;
    }
    ASSERT_EQ(itemCount(list()), 142);
    // The first rows cell for cell, and every row's part number, in the
    // picker's order; the smallest that works first.
    EXPECT_EQ(utf8(cellText(program_, list(), 0, form::PickerColumn::PartNumber)), "0059586A2");
    EXPECT_EQ(utf8(cellText(program_, list(), 0, form::PickerColumn::Turns)), "76");
    for (std::size_t i = 0; i < 5; ++i)
        for (const form::PickerColumnRow &column : form::pickerColumns()) {
            EXPECT_EQ(utf8(cellText(program_, list(), static_cast<int>(i), column.id)),
                      toUtf8(expected.row(i).cell(column.id).text))
                << "row " << i << ", " << column.header;
        }
    std::vector<std::string> partNumbers;
    for (std::size_t i = 0; i < expected.rowCount(); ++i)
        partNumbers.push_back(expected.row(i).ring->partNumber);
    EXPECT_EQ(columnTexts(program_, list(), form::PickerColumn::PartNumber, 142), partNumbers);
    // The status line: whole, and in its tooltip too where it is cut.
    HWND status = pickerControl(form::PickerControl::LblPickerStatus);
    EXPECT_EQ(shown(status), toUtf8(expected.statusText()));
    const win32::FontHandle font = win32::createFont(form::kPickerFont, static_cast<UINT>(screenDpi()));
    RECT line{};
    GetClientRect(status, &line);
    const bool cut = win32::textExtent(font.get(), utf16(expected.statusText())).cx > line.right;
    RecordProperty("statusLine", cut ? "cut" : "whole");
    EXPECT_EQ(toolTip(program_, picker_, status), cut ? toUtf8(expected.statusText()) : "");

    // The first row selected: its curve named, its note beside it.
    EXPECT_EQ(selectedItem(list()), 0);
    const form::PickerRow &first = expected.row(0);
    const form::RingCurve curve = form::ringCurve(first, expected.request());
    EXPECT_EQ(shown(pickerControl(form::PickerControl::TxtPickerDetails)),
              withCrLf(form::pickerDetails(&first, curve, expected.request())));
    EXPECT_EQ(shown(pickerControl(form::PickerControl::PbPickerCurve)),
              form::pickerAccessibleName(form::PickerControl::PbPickerCurve));
    EXPECT_TRUE(IsWindowEnabled(pickerControl(form::PickerControl::BtnPickerTake)));
}

// How a ring is taken: «Выбрать», Enter in the list or in the filter, a
// double-click on its row.
struct TakeCase {
    const char *name;
    enum class Way { TakeButton, EnterInList, EnterInFilter, DoubleClick } way;
};
const TakeCase kTakeCases[] = {
    {"TakeButton", TakeCase::Way::TakeButton},
    {"EnterInTheList", TakeCase::Way::EnterInList},
    {"EnterInTheFilter", TakeCase::Way::EnterInFilter},
    {"DoubleClickOnTheRow", TakeCase::Way::DoubleClick},
};

class PickerTakeTest : public PickerWindow, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(PickerTakeTest, FillsTheRingGroupWithTheFilteredRingAndCalculatesIt)
{
    ASSERT_NE(openCarried(), nullptr);
    const std::string turnsBefore = shown(field(Quantity::Turns));
    ASSERT_TRUE(filter(L"0077083A7", 1)) << "one ring of that part number, " << itemCount(list()) << " listed";
    EXPECT_EQ(utf8(cellText(program_, list(), 0, form::PickerColumn::PartNumber)), "0077083A7");
    EXPECT_EQ(utf8(cellText(program_, list(), 0, form::PickerColumn::Turns)), "58");
    EXPECT_EQ(selectedItem(list()), 0) << "the selection goes to it";
    switch (GetParam().way) {
    case TakeCase::Way::TakeButton:
        PostMessageW(pickerControl(form::PickerControl::BtnPickerTake), BM_CLICK, 0, 0);
        break;
    case TakeCase::Way::EnterInList:
        for (int i = 0; i < 3; ++i)
            pressTab(picker_);
        ASSERT_EQ(focusOf(picker_), list());
        pressKey(picker_, VK_RETURN);
        break;
    case TakeCase::Way::EnterInFilter:
        pressKey(picker_, VK_RETURN);
        break;
    case TakeCase::Way::DoubleClick: {
        const RECT row = remoteRect(program_, list(), LVM_GETITEMRECT, 0, LVIR_LABEL);
        clickAt(list(), middleOf(row), true);
        break;
    }
    }
    ASSERT_TRUE(closed()) << "taking closes the picker";
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window_) != FALSE; }));
    EXPECT_EQ(ringInputs(), (std::vector<std::string>{"39,88", "24,13", "14,48", "60"}));
    EXPECT_TRUE(topLevelWindows(L"#32770", kTitle, program_.pid).empty()) << "no error box";
    // The ring's calculation ran for them: N is current and new, with the
    // notes the flow gives this ring (its whole turns, its material's).
    form::fake::FakeWindow flowWindow(U',');
    form::MainFormFlow flow(flowWindow, flowWindow, &findRing);
    flow.firstShow(U',');
    flow.carryOver(U',');
    ASSERT_TRUE(flow.takeRing(*findRing("0077083A7"), U','));
    const std::string n = shown(field(Quantity::Turns));
    EXPECT_NE(n, turnsBefore);
    EXPECT_EQ(n, flowWindow.texts.at(form::fieldOf(Quantity::Turns)));
    const std::wstring notes = toolTipOf(program_, window_, field(Quantity::Turns)).value_or(L"<no tooltip>");
    EXPECT_EQ(utf8(notes).find(form::kStaleNote), std::string::npos) << utf8(notes);
    ASSERT_FALSE(flowWindow.lines(form::fieldOf(Quantity::Turns)).empty()) << "the ring's N has notes";
    // The whole tooltip the flow gives N: its text, then its notes. Wine's
    // tooltip control hands back (as it shows) no more of a tool's text
    // than INFOTIPSIZE - 1 characters, and this ring's notes are longer:
    // there, what it holds is their start, cut at that length.
    const std::wstring whole = utf16(flowWindow.views.at(form::fieldOf(Quantity::Turns)).toolTip);
    if (notes.size() < whole.size() && notes.size() == INFOTIPSIZE - 1) {
        EXPECT_EQ(whole.compare(0, notes.size(), notes), 0) << utf8(notes) << "\nis not the start of\n" << utf8(whole);
    } else {
        EXPECT_EQ(utf8(notes), utf8(whole));
    }
}

INSTANTIATE_TEST_SUITE_P(Picker, PickerTakeTest, ::testing::ValuesIn(kTakeCases),
                         [](const ::testing::TestParamInfo<TakeCase> &info) { return std::string(info.param.name); });

// How the picker is left: Escape, the close button, «Отмена» clicked or
// pressed with Enter from the keyboard.
struct LeaveCase {
    const char *name;
    enum class Way { Escape, CloseButton, CancelButton, EnterOnCancel } way;
};
const LeaveCase kLeaveCases[] = {
    {"Escape", LeaveCase::Way::Escape},
    {"CloseButton", LeaveCase::Way::CloseButton},
    {"CancelButton", LeaveCase::Way::CancelButton},
    {"EnterOnCancel", LeaveCase::Way::EnterOnCancel},
};

class PickerLeaveTest : public PickerWindow, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PickerLeaveTest, ChangesNothing)
{
    calculate(Control::BtnCarryOver);
    const std::vector<std::string> before = allFields();
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(filter(L"0077083A7", 1));
    switch (GetParam().way) {
    case LeaveCase::Way::Escape:
        pressKey(picker_, VK_ESCAPE);
        break;
    case LeaveCase::Way::CloseButton:
        PostMessageW(picker_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case LeaveCase::Way::CancelButton:
        PostMessageW(pickerControl(form::PickerControl::BtnPickerCancel), BM_CLICK, 0, 0);
        break;
    case LeaveCase::Way::EnterOnCancel:
        for (std::size_t i = 0; i < form::pickerTabOrder().size()
                                && focusOf(picker_) != pickerControl(form::PickerControl::BtnPickerCancel);
             ++i)
            pressTab(picker_);
        ASSERT_EQ(focusOf(picker_), pickerControl(form::PickerControl::BtnPickerCancel));
        pressKey(picker_, VK_RETURN);
        break;
    }
    ASSERT_TRUE(closed());
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window_) != FALSE; }));
    EXPECT_EQ(allFields(), before);
}

INSTANTIATE_TEST_SUITE_P(Picker, PickerLeaveTest, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase> &info) { return std::string(info.param.name); });

TEST_F(PickerWindow, TabVisitsItsStopsInTheTablesOrder)
{
    ASSERT_NE(openCarried(), nullptr);
    const std::vector<form::PickerControl> order = form::pickerTabOrder();
    ASSERT_EQ(focusOf(picker_), pickerControl(order.front()));
    for (std::size_t i = 1; i <= order.size(); ++i) {
        pressTab(picker_);
        const form::PickerControl next = order[i % order.size()];
        ASSERT_EQ(focusOf(picker_), pickerControl(next)) << "stop " << i << " is " << form::pickerControlName(next);
    }
}

TEST_F(PickerWindow, HeaderClicksSortTheListAndShowTheirArrow)
{
    form::RingPicker expected(carriedRequest());
    ASSERT_NE(openCarried(), nullptr);
    HWND header = headerOf(list());
    const int turns = static_cast<int>(form::PickerColumn::Turns);
    const RECT place = remoteRect(program_, header, HDM_GETITEMRECT, static_cast<WPARAM>(turns));
    ASSERT_GT(place.right, place.left);
    // The column scrolled into view, as the user would before clicking it.
    send(list(), LVM_SCROLL, static_cast<WPARAM>(place.left), 0);
    const int rows = itemCount(list());
    ASSERT_GT(rows, 1);
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "clicked again: descending" : "clicked: ascending");
        const std::string selectedBefore = utf8(cellText(program_, list(), selectedItem(list()), form::PickerColumn::PartNumber));
        clickAt(header, middleOf(place));
        expected.sortByColumn(form::PickerColumn::Turns);
        ASSERT_EQ(expected.sort(), (form::PickerSort{form::PickerColumn::Turns, descending}));
        std::vector<std::string> partNumbers;
        for (std::size_t i = 0; i < expected.rowCount(); ++i)
            partNumbers.push_back(expected.row(i).ring->partNumber);
        waitFor([&] {
            return utf8(cellText(program_, list(), 0, form::PickerColumn::PartNumber)) == partNumbers.front();
        }, std::chrono::seconds(5));
        EXPECT_EQ(columnTexts(program_, list(), form::PickerColumn::PartNumber, rows), partNumbers);
        for (int i = 0; i < static_cast<int>(form::kPickerColumnCount); ++i) {
            const int sortFlags = headerItem(program_, header, i).second & (HDF_SORTUP | HDF_SORTDOWN);
            EXPECT_EQ(sortFlags, i != turns ? 0 : descending ? HDF_SORTDOWN : HDF_SORTUP) << "column " << i;
        }
        EXPECT_EQ(utf8(cellText(program_, list(), selectedItem(list()), form::PickerColumn::PartNumber)), selectedBefore)
            << "the selection stays on its ring";
    }
    // From the keyboard: the list's context menu, the default ranking first.
    HWND menu = nullptr;
    PostMessageW(list(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list()), MAKELPARAM(-1, -1));
    ASSERT_TRUE(waitFor([&] { return (menu = openMenu(program_.pid)) != nullptr; }, std::chrono::seconds(10)));
    postKey(menu, VK_DOWN);
    postKey(menu, VK_RETURN);
    waitFor([&] { return !IsWindowVisible(menu); }, std::chrono::seconds(10));
    EXPECT_TRUE(waitFor([&] {
        return utf8(cellText(program_, list(), 0, form::PickerColumn::PartNumber)) == "0059586A2";
    }, std::chrono::seconds(5))) << "the default ranking again";
    for (int i = 0; i < static_cast<int>(form::kPickerColumnCount); ++i) {
        EXPECT_EQ(headerItem(program_, header, i).second & (HDF_SORTUP | HDF_SORTDOWN), 0) << "column " << i;
    }
}

TEST_F(PickerWindow, KeysMoveTheSelectionAndTheNoteFollowsIt)
{
    const form::RingPicker expected(carriedRequest());
    ASSERT_NE(openCarried(), nullptr);
    HWND note = pickerControl(form::PickerControl::TxtPickerDetails);
    const auto detailsOf = [&](int row) {
        const form::PickerRow &r = expected.row(static_cast<std::size_t>(row));
        return withCrLf(form::pickerDetails(&r, form::ringCurve(r, expected.request()), expected.request()));
    };
    const int last = static_cast<int>(expected.rowCount()) - 1;
    // In the filter the arrows and pages move in the list; in the list, its own keys.
    struct Step {
        const char *key;
        WPARAM vk;
        bool inList;
        std::function<bool(int)> lands;  // where the selection goes
    };
    const Step steps[] = {
        {"Down in the filter", VK_DOWN, false, [](int at) { return at == 1; }},
        {"Up in the filter", VK_UP, false, [](int at) { return at == 0; }},
        {"Page Down in the filter", VK_NEXT, false, [](int at) { return at > 1; }},
        {"End", VK_END, true, [last](int at) { return at == last; }},
        {"Home", VK_HOME, true, [](int at) { return at == 0; }},
        {"Down", VK_DOWN, true, [](int at) { return at == 1; }},
        {"Page Down", VK_NEXT, true, [](int at) { return at > 1; }},
        {"Page Up", VK_PRIOR, true, [](int at) { return at == 0; }},
    };
    for (const Step &step : steps) {
        if (step.inList && focusOf(picker_) != list()) {
            for (int i = 0; i < 3; ++i)
                pressTab(picker_);
            ASSERT_EQ(focusOf(picker_), list());
        }
        const int before = selectedItem(list());
        pressKey(picker_, step.vk);
        waitFor([&] { return selectedItem(list()) != before; }, std::chrono::seconds(3));
        const int at = selectedItem(list());
        EXPECT_TRUE(step.lands(at)) << step.key << " selects row " << at;
        if (at >= 0) {
            EXPECT_EQ(shown(note), detailsOf(at)) << step.key;
        }
    }
}

TEST_F(PickerWindow, ARingThatDoesNotWorkIsTakenOnlyOnceTheConfirmationSaysSo)
{
    form::RingPicker expected(carriedRequest());
    expected.setShowAll(true);
    const form::PickerRow *failing = nullptr;
    for (std::size_t i = 0; i < expected.rowCount() && !failing; ++i)
        if (!expected.row(i).works)
            failing = &expected.row(i);
    ASSERT_NE(failing, nullptr);
    ASSERT_NE(openCarried(), nullptr);
    const std::vector<std::string> before = allFields();
    PostMessageW(pickerControl(form::PickerControl::ChkPickerShowAll), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitFor([&] { return itemCount(list()) == static_cast<int>(expected.rowCount()); }))
        << "«показать все» lists them all: " << itemCount(list());
    const std::wstring partNumber = utf16FromUtf8(failing->ring->partNumber);
    type(pickerControl(form::PickerControl::EdtPickerFilter), partNumber);
    ASSERT_TRUE(waitFor([&] { return cellText(program_, list(), 0, form::PickerColumn::PartNumber) == partNumber; }));
    const std::string question = toUtf8(form::takeConfirmation(*failing));
    ASSERT_FALSE(question.empty());
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "declined");
        PostMessageW(pickerControl(form::PickerControl::BtnPickerTake), BM_CLICK, 0, 0);
        HWND box = waitBoxOver(picker_);
        ASSERT_NE(box, nullptr) << "a confirmation over the picker";
        const MessageBoxContent content = readMessageBox(box);
        EXPECT_EQ(utf8(content.text), question);
        EXPECT_EQ(shown(GetDlgItem(box, IDOK)), form::kTakeConfirmationYes);
        EXPECT_EQ(shown(GetDlgItem(box, IDCANCEL)), form::kTakeConfirmationNo);
        if (!confirm) {
            pressKey(box, VK_ESCAPE);
            ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
            settle();
            EXPECT_TRUE(IsWindow(picker_)) << "declined, the picker stays";
            EXPECT_EQ(allFields(), before);
        } else {
            PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        }
    }
    ASSERT_TRUE(closed());
    const form::RingTake take = form::ringTake(*failing->ring, U',');
    std::vector<std::string> written;
    for (const auto &[quantity, value] : take.inputs)
        written.push_back(toUtf8(value));
    EXPECT_EQ(ringInputs(), written);
}

TEST_F(PickerWindow, ResizedItsListGrowsAndTheButtonsKeepToTheCorner)
{
    ASSERT_NE(openCarried(), nullptr);
    const auto placeOf = [&](form::PickerControl c) { return rectInParent(pickerControl(c)); };
    const RECT list0 = placeOf(form::PickerControl::LvPickerRings);
    const RECT take0 = placeOf(form::PickerControl::BtnPickerTake);
    const RECT curve0 = placeOf(form::PickerControl::PbPickerCurve);
    const RECT filter0 = placeOf(form::PickerControl::EdtPickerFilter);
    RECT frame{};
    GetWindowRect(picker_, &frame);
    const int dx = MulDiv(200, screenDpi(), 96), dy = MulDiv(100, screenDpi(), 96);
    send(picker_, WM_NULL);
    SetWindowPos(picker_, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    waitFor([&] { return placeOf(form::PickerControl::BtnPickerTake).left != take0.left; }, std::chrono::seconds(5));
    const RECT list1 = placeOf(form::PickerControl::LvPickerRings);
    const RECT take1 = placeOf(form::PickerControl::BtnPickerTake);
    const RECT curve1 = placeOf(form::PickerControl::PbPickerCurve);
    const RECT filter1 = placeOf(form::PickerControl::EdtPickerFilter);
    EXPECT_EQ(list1.right - list1.left, list0.right - list0.left + dx) << "the list grows with the width";
    EXPECT_EQ(list1.bottom - list1.top, list0.bottom - list0.top + dy) << "and with the height";
    EXPECT_EQ(take1.left - take0.left, dx) << "«Выбрать» keeps to the right";
    EXPECT_EQ(take1.top - take0.top, dy) << "and to the bottom";
    EXPECT_EQ(curve1.left - curve0.left, dx) << "the curve stays beside the list";
    EXPECT_EQ(curve1.top, curve0.top);
    EXPECT_EQ(curve1.right - curve1.left, curve0.right - curve0.left) << "at its size";
    EXPECT_EQ(filter1.left, filter0.left) << "the filter stays";
}

TEST_F(PickerWindow, ThePickerAndItsCurveAreDrawnInTheSchemesColours)
{
    RecordProperty("scheme", schemeName());
    ASSERT_NE(openCarried(), nullptr);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const Pixels whole(picker_);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(colourName(whole.dominant(wholeOf(whole))), colourName(window)) << "the window's background";
    for (form::PickerControl label : {form::PickerControl::LblPickerFilter, form::PickerControl::LblPickerKind,
                                      form::PickerControl::LblPickerStatus, form::PickerControl::ChkPickerShowAll,
                                      form::PickerControl::TxtPickerDetails}) {
        const Pixels pixels(pickerControl(label));
        ASSERT_FALSE(pixels.empty());
        const COLORREF background = pixels.dominant(wholeOf(pixels));
        EXPECT_EQ(colourName(background), colourName(window)) << form::pickerControlName(label);
        EXPECT_GT(pixels.inkCount(wholeOf(pixels), background), 10) << form::pickerControlName(label);
    }
    // The curve: on the window's colour, its axes and texts in the text's,
    // the line in the highlight's.
    HWND curve = pickerControl(form::PickerControl::PbPickerCurve);
    const Pixels pixels(curve);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(colourName(pixels.dominant(wholeOf(pixels))), colourName(window));
    const auto isNear = [](COLORREF a, COLORREF b) { return !Pixels::isInk(a, b); };
    int text = 0, highlight = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            text += isNear(pixels.at(x, y), GetSysColor(COLOR_WINDOWTEXT));
            highlight += pixels.at(x, y) == GetSysColor(COLOR_HIGHLIGHT);
        }
    EXPECT_GT(text, pixels.width() + pixels.height()) << "the axes, their ticks and labels in " << schemeName();
    EXPECT_GT(highlight, pixels.width() / 2) << "the curve in the highlight's colour "
                                              << colourName(GetSysColor(COLOR_HIGHLIGHT));
}

// What the ring group's L and I give: the parse message and no picker, or
// a picker whose list is empty and says why.
struct OpeningCase {
    const char *name;
    Quantity field;
    const wchar_t *text;
};
const OpeningCase kOpeningCases[] = {
    {"UnparsedInductance", Quantity::WantedInductance, L"22a"},
    {"UnparsedCurrent", Quantity::Current, L"1,2,3"},
    {"ZeroCurrent", Quantity::Current, L"0"},
    {"ZeroInductance", Quantity::WantedInductance, L"0"},
};

class PickerOpeningTest : public PickerWindow, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(PickerOpeningTest, ReadsLAndIWithTheCalculationsGrammar)
{
    const OpeningCase &row = GetParam();
    const PickerOpening expected = pickerOpening(false, {{row.field, win32::utf32(row.text)}});
    setText(field(row.field), row.text);
    PostMessageW(control(Control::BtnPickRing), BM_CLICK, 0, 0);
    if (!expected.request) {
        ASSERT_EQ(expected.reports.size(), 1u);
        HWND box = waitTopLevel(L"#32770", kTitle, program_.pid);
        ASSERT_NE(box, nullptr) << "the error box";
        const MessageBoxContent content = readMessageBox(box);
        EXPECT_EQ(utf8(content.text), expected.reports.front());
        EXPECT_TRUE(content.errorIcon);
        closeMessageBox(box, content);
        settle();
        EXPECT_TRUE(topLevelWindows(L"#32770", kPickerCaption, program_.pid).empty()) << "no picker";
        return;
    }
    const form::RingPicker picker(*expected.request);
    ASSERT_EQ(picker.rowCount(), 0u);
    picker_ = waitPicker();
    ASSERT_NE(picker_, nullptr);
    HWND list = this->list();
    EXPECT_EQ(itemCount(list), 0);
    EXPECT_EQ(shown(pickerControl(form::PickerControl::LblPickerStatus)), toUtf8(picker.statusText()));
    EXPECT_FALSE(IsWindowEnabled(pickerControl(form::PickerControl::BtnPickerTake))) << "nothing to take";
    // The empty list says why, below its header.
    RECT area{}, header{};
    GetClientRect(list, &area);
    GetWindowRect(headerOf(list), &header);
    area.top += header.bottom - header.top;
    const Pixels pixels(list, area);
    ASSERT_FALSE(pixels.empty());
    EXPECT_GT(pixels.inkCount(wholeOf(pixels), pixels.dominant(wholeOf(pixels))), 50) << "its words are drawn";
    pressKey(picker_, VK_ESCAPE);
    EXPECT_TRUE(closed());
}

INSTANTIATE_TEST_SUITE_P(Picker, PickerOpeningTest, ::testing::ValuesIn(kOpeningCases),
                         [](const ::testing::TestParamInfo<OpeningCase> &info) { return std::string(info.param.name); });

TEST_F(PickerWindow, TellsScreenReadersItsRowsAndItsCurve)
{
    const form::RingPicker expected(carriedRequest());
    ASSERT_NE(openCarried(), nullptr);
    // Named by its label, or by the name the program gives it where the
    // system passes that on.
    const std::string filterName = utf8(Accessible(pickerControl(form::PickerControl::EdtPickerFilter)).name());
    EXPECT_TRUE(filterName == form::pickerControlRow(form::PickerControl::LblPickerFilter).text
                || filterName == form::pickerAccessibleName(form::PickerControl::EdtPickerFilter))
        << filterName;
    if (!descriptionsReachScreenReaders(window_, program_.pid)) {
        RecordProperty("descriptions", "not passed on by the system");
        return;
    }
    const form::PickerRow &first = expected.row(0);
    const Accessible curve(pickerControl(form::PickerControl::PbPickerCurve));
    EXPECT_EQ(utf8(curve.name()), form::pickerAccessibleName(form::PickerControl::PbPickerCurve));
    EXPECT_EQ(utf8(curve.description()), toUtf8(form::ringCurve(first, expected.request()).textAlternative));
    const Accessible list(this->list());
    EXPECT_EQ(utf8(list.name()), form::pickerAccessibleName(form::PickerControl::LvPickerRings));
    EXPECT_EQ(utf8(list.childDescription(1)), toUtf8(first.accessibleText)) << "the first row, its cells with their headers";
}

}  // namespace

// For checks from outside Wine (scripts/test-windows.sh), which see what the
// window manager shows but not the program's own windows: acts on, or tells
// of, the running copy's main window. Its exit code is 0 when it could.
int helper(const std::wstring &command, const std::wstring &argument)
{
    const std::vector<HWND> windows = topLevelWindows(identity::kMainWindowClass, kTitle);
    if (windows.size() != 1) {
        std::fprintf(stderr, "%u main windows\n", static_cast<unsigned>(windows.size()));
        return 1;
    }
    HWND main = windows.front();
    const DWORD pid = processOf(main);
    if (command == L"--open" && argument == L"about") {
        PostMessageW(control(main, Control::BtnAbout), BM_CLICK, 0, 0);
        return waitTopLevel(L"#32770", kAboutCaption, pid) ? 0 : 1;
    }
    if (command == L"--open" && argument == L"error-box") {
        setText(field(main, Quantity::VinMax), L"abc");
        PostMessageW(control(main, Control::BtnCalcConverter), BM_CLICK, 0, 0);
        return waitTopLevel(L"#32770", kTitle, pid) ? 0 : 1;
    }
    if (command == L"--tell" && argument == L"focused-text") {
        std::printf("%s\n", shown(focusOf(main)).c_str());
        return 0;
    }
    if (command == L"--tell" && argument == L"foreground") {
        // What Wine itself takes for the foreground window.
        HWND foreground = GetForegroundWindow();
        std::printf("%s\n", foreground == main                                                  ? "main"
                                : foreground && processOf(foreground) == pid && foreground != main ? "dialog"
                                                                                                    : "other");
        return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}

int wmain(int argc, wchar_t **argv)
{
    // For tests/win32/msi_test.sh: starts a program and ends without waiting
    // for it, retrying a process that Wine failed to create as the tests do.
    if (argc == 3 && argv[1] == std::wstring_view(L"--start"))
        return start(argv[2]).process ? 0 : 1;
    if (argc == 3 && (argv[1] == std::wstring_view(L"--open") || argv[1] == std::wstring_view(L"--tell")))
        return helper(argv[1], argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: voltrane_driver [GoogleTest flags] PATH\\TO\\voltrane.exe\n");
        return 2;
    }
    programPath = argv[1];
    // The pointer in the screen's corner, off the program's windows: resting
    // over a result field, it would raise the field's tooltip (its notes run
    // to several lines) over the fields the tests read from the screen.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return RUN_ALL_TESTS();
}
