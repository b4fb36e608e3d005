/*
 * Creates a child window and paints a curve into it with axes, ticks, labels and marked points.
 * setFont() and show() only store their values and invalidate the window; the drawing follows when
 * WM_PAINT reaches windowProc, which finds the object through GWLP_USERDATA and has paint() draw
 * into a memory bitmap. That pointer is set in WM_NCCREATE and cleared by whichever ends first,
 * the object or the window.
 */
#include "ui/win32/curveview.h"

#include "form/pickerformtable.h"
#include "ui/win32/handles.h"
#include "ui/win32/win32util.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace voltrane::win32 {

namespace {

// For DCs made by CreateCompatibleDC, which DeleteDC frees; the one from BeginPaint goes back
// through EndPaint instead.
struct DcDeleter {
    void operator()(HDC dc) const noexcept
    {
        if (dc)
            DeleteDC(dc);
    }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// The pen is geometric because only that kind takes end and join styles. Flat ends by default keep
// the axes and ticks from reaching past their end points.
PenHandle solidPen(int colourIndex, int width, DWORD ends = PS_ENDCAP_FLAT | PS_JOIN_MITER)
{
    LOGBRUSH brush{BS_SOLID, GetSysColor(colourIndex), 0};
    return PenHandle(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends, width, &brush, 0, nullptr));
}

PenHandle dashedPen(int colourIndex, int width)
{
    // Dashes of three widths with gaps of two, whatever the density.
    const DWORD pattern[] = {static_cast<DWORD>(3 * width), static_cast<DWORD>(2 * width)};
    // A width of 2 gives dashes of 6 and gaps of 4. The 2 passed before the pattern is its number
    // of entries.
    LOGBRUSH brush{BS_SOLID, GetSysColor(colourIndex), 0};
    return PenHandle(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, width, &brush, 2, pattern));
}

void line(HDC dc, form::PixelPoint from, form::PixelPoint to)
{
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
}

void drawText(HDC dc, const form::PlacedText &placed)
{
    const std::wstring text = utf16(placed.text);
    TextOutW(dc, placed.at.x, placed.at.y, text.c_str(), static_cast<int>(text.size()));
}

void registerClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    // Registering the same name twice in one module would fail, so a second view uses the class
    // the first one registered.
    if (GetClassInfoExW(instance, kCurveViewClass, &windowClass))
        return;
    windowClass.cbSize = sizeof(windowClass);
    // The layout depends on the whole client area, so a change of size has to repaint all of it,
    // not just the strip uncovered.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kCurveViewClass;
    if (!RegisterClassExW(&windowClass))
        throw std::runtime_error("cannot register the curve's class");
}

}  // namespace

CurveView::CurveView(HWND parent, int id, HINSTANCE instance, const wchar_t *name)
{
    registerClass(instance, windowProc);
    // The object travels as the creation parameter, and windowProc picks it up before
    // CreateWindowExW returns and window_ is set. For a child window the menu argument is its id.
    // The size starts at zero, at which windowProc draws nothing.
    window_ = CreateWindowExW(0, kCurveViewClass, name, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    if (!window_)
        throw std::runtime_error("cannot create the curve");
}

CurveView::~CurveView()
{
    // The window lives on until its parent destroys it; its messages then find a null pointer and
    // paint nothing. If the window went first, window_ is already null.
    if (window_)
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

void CurveView::setFont(HFONT font, UINT dpi)
{
    // Only the handle is stored: the font has to stay valid while the window can paint or answer
    // WM_GETFONT.
    font_ = font;
    dpi_ = dpi;
    InvalidateRect(window_, nullptr, FALSE);
}

void CurveView::show(form::RingCurve curve)
{
    curve_ = std::move(curve);
    InvalidateRect(window_, nullptr, FALSE);
}

void CurveView::paint(HDC dc, const RECT &client) const
{
    // A new bitmap has no defined content and WM_ERASEBKGND draws nothing, so the whole area is
    // filled before anything else.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // Selected before any measuring: the metrics and text widths below are those of the DC's
    // current font.
    const SelectedObject font(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    const int dpi = static_cast<int>(dpi_);
    // One font draws every text: the size asked for is the one it has.
    const auto measure = [dc](const std::u32string &text, int) {
        const std::wstring wide = utf16(text);
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    };
    const form::Size area{client.right - client.left, client.bottom - client.top};
    // Worked out anew on each paint, so a new curve, size, font or density needs no more than a
    // repaint.
    const form::CurveLayout laid =
        form::layOutCurve(curve_, area, dpi, measure, form::scaled(form::kPickerFont.pixelSize, dpi), lineHeight);

    if (laid.emptyText) {
        // A sentence longer than the area is wrapped rather than cut.
        if (measure(laid.emptyText->text, 0) <= area.width) {
            drawText(dc, *laid.emptyText);
        } else {
            const std::wstring text = utf16(laid.emptyText->text);
            const int margin = form::scaled(4, dpi);
            RECT box{client.left + margin, client.top, client.right - margin, client.bottom};
            // DT_CALCRECT draws nothing and writes the wrapped text's size into this copy, which
            // leaves box its full width for the real drawing.
            RECT measured = box;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                      DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            // Centres the text in height: an area 200 high with 48 of text gives a top of 76. Text
            // taller than the area starts at its top edge, so the beginning stays readable.
            box.top = std::max(client.top, (client.bottom - (measured.bottom - measured.top)) / 2);
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        }
        return;
    }

    const int thin = std::max(1, form::scaled(1, dpi));
    // The axes on the plot's left and bottom edges, with their ticks and labels.
    {
        // Declared before its selection and so destroyed after it: GDI does not delete a pen that
        // is still selected into a DC. The blocks below keep the same order.
        const PenHandle axes = solidPen(COLOR_WINDOWTEXT, thin);
        const SelectedObject pen(dc, axes.get());
        const form::Rect &plot = laid.plot;
        // bottom() is one past the plot's last row: a bottom() of 110 puts the axis at y 109.
        const form::PixelPoint corner{plot.left, plot.bottom() - 1};
        line(dc, {plot.left, plot.top}, corner);
        line(dc, corner, {plot.right(), corner.y});
        for (const auto *ticks : {&laid.currentTicks, &laid.inductanceTicks})
            for (const form::PixelTick &tick : *ticks) {
                line(dc, tick.from, tick.to);
                drawText(dc, tick.label);
            }
        drawText(dc, laid.currentTitle);
        drawText(dc, laid.inductanceTitle);
    }

    // The wanted L: a dashed line across.
    {
        const PenHandle dashes = dashedPen(COLOR_GRAYTEXT, thin);
        const SelectedObject pen(dc, dashes.get());
        // Drawn before the curve, which therefore covers the dashes where the two cross.
        line(dc, laid.wantedFrom, laid.wantedTo);
    }

    // L against I.
    if (laid.line.size() > 1) {
        // Round joins keep sharp bends between the curve's points from growing spikes, as mitred
        // ones could.
        const PenHandle curvePen = solidPen(COLOR_HIGHLIGHT, std::max(2, form::scaled(2, dpi)),
                                            PS_ENDCAP_ROUND | PS_JOIN_ROUND);
        const SelectedObject pen(dc, curvePen.get());
        std::vector<POINT> points;
        points.reserve(laid.line.size());
        for (const form::PixelPoint &p : laid.line)
            points.push_back(POINT{p.x, p.y});
        Polyline(dc, points.data(), static_cast<int>(points.size()));
    }

    // The wanted L's label on top of the lines.
    drawText(dc, laid.wantedLabel);

    // The marked points: a dot in the text's colour, ringed in the window's
    // so that it shows on the curve, its label beside it.
    {
        const PenHandle ring = solidPen(COLOR_WINDOW, thin);
        const SelectedObject pen(dc, ring.get());
        const SelectedObject brush(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
        const int radius = std::max(3, form::scaled(4, dpi));
        for (const form::CurveLayout::Mark &mark : laid.marks) {
            // Ellipse leaves out the right and bottom edges of its box, so the + 1 keeps the dot
            // centred on its point: a radius of 4 spans 9 pixels, 4 on each side.
            Ellipse(dc, mark.at.x - radius, mark.at.y - radius, mark.at.x + radius + 1, mark.at.y + radius + 1);
            drawText(dc, mark.label);
        }
    }
}

LRESULT CALLBACK CurveView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *self = static_cast<CurveView *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Null before WM_NCCREATE has stored it and after either side has let go, so each use below
    // checks it.
    auto *self = reinterpret_cast<CurveView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return TRUE;  // the paint covers it all
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT client{};
        GetClientRect(window, &client);
        // Nothing unwinds through the system's code: a paint that fails
        // leaves the area as it was.
        try {
            if (self && client.right > 0 && client.bottom > 0) {
                // Drawn whole into a bitmap, then put on the screen at once.
                MemoryDc memory(CreateCompatibleDC(dc));
                // Made to match the window's DC, not the memory one: a new memory DC holds a
                // monochrome bitmap, and one made to match it would lose the colours.
                BitmapHandle bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
                if (memory && bitmap) {
                    const SelectedObject selected(memory.get(), bitmap.get());
                    self->paint(memory.get(), client);
                    BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
                } else {
                    // Without a bitmap the same drawing goes straight to the window: complete,
                    // though it may flicker.
                    self->paint(dc, client);
                }
            }
        } catch (...) {
        }
        // Reached after a caught exception too, so that each BeginPaint has its EndPaint.
        EndPaint(window, &ps);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self ? self->font_ : nullptr);
    case WM_NCDESTROY:
        // The window's last message. Nulling window_ as well keeps the destructor from using a
        // handle that Windows may since have given to another window.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self)
            self->window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace voltrane::win32
