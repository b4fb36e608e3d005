#include "ui/win32/fittedtext.h"

#include "form/mainformtable.h"
#include "ui/win32/win32util.h"

#include <algorithm>
#include <cstdlib>

namespace voltrane::win32 {

HFONT FieldFonts::at(int pixelSizeAt96)
{
    FontHandle &handle = fonts_[pixelSizeAt96];
    if (!handle)
        handle = createFont(form::kControlFont.family, pixelSizeAt96, form::kControlFont.bold, dpi_);
    return handle.get();
}

std::map<int, FontHandle> FieldFonts::setDpi(UINT dpi)
{
    dpi_ = dpi;
    std::map<int, FontHandle> old;
    old.swap(fonts_);
    return old;
}

form::FieldMetrics fieldMetrics(HWND edit, FieldFonts &fonts)
{
    // The ink keeps its margin from the frame on both sides; the client area
    // is what lies inside the frame. The whole field is the number's.
    RECT client{};
    GetClientRect(edit, &client);
    return {client.right - 2 * scaled(form::kResultInkMargin, fonts.dpi()), form::kControlFont.pixelSize,
            [&fonts](const std::u32string &text, int size) { return inkExtent(fonts.at(size), utf16(text)).width; }};
}

int FittedLayout::drawnX(int index) const
{
    // Of a cut text only the start is drawn: the characters past it are
    // where the cut mark ends.
    const int drawnCharacters = static_cast<int>(boundaries.size()) - 1 - (whole ? 0 : 1);
    if (index > drawnCharacters)
        return boundaries.back();
    return boundaries[static_cast<std::size_t>(std::max(0, index))];
}

int FittedLayout::indexAt(int at, int length) const
{
    int best = 0;
    for (int i = 1; i <= length; ++i)
        if (std::abs(drawnX(i) - at) < std::abs(drawnX(best) - at))
            best = i;
    return best;
}

FittedLayout layOutFitted(const form::ResultFit &fit, int inkLeft, int clientHeight, FieldFonts &fonts)
{
    FittedLayout layout;
    layout.shown = utf16(fit.shown);
    layout.whole = fit.whole;
    layout.font = fonts.at(fit.pixelSize);
    MeasuringDc dc(measuringDc(), layout.font);
    // The view places the ink within the ink area, which starts at the
    // margin off the frame.
    const Ink ink = inkExtent(dc.get(), layout.shown);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    layout.x = scaled(form::kResultInkMargin, fonts.dpi()) + inkLeft - ink.left;
    layout.y = (clientHeight - metrics.tmHeight) / 2;
    layout.lineHeight = metrics.tmHeight;
    layout.boundaries.assign(1, layout.x);
    if (!layout.shown.empty()) {
        std::vector<int> extents(layout.shown.size());
        SIZE size{};
        GetTextExtentExPointW(dc.get(), layout.shown.c_str(), static_cast<int>(layout.shown.size()), 0, nullptr,
                              extents.data(), &size);
        for (int extent : extents)
            layout.boundaries.push_back(layout.x + extent);
    }
    return layout;
}

void drawFitted(HDC dc, const FittedLayout &layout)
{
    if (layout.shown.empty() || !layout.font)
        return;
    HGDIOBJ previous = SelectObject(dc, layout.font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, layout.x, layout.y, layout.shown.c_str(), static_cast<int>(layout.shown.size()));
    SelectObject(dc, previous);
}

}  // namespace voltrane::win32
