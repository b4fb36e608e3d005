#include "form/tooltipplace.h"

#include <algorithm>

namespace voltrane::form {

Rect toolTipBeside(const Rect &field, Size tip, const Rect &screen, int dpi, const Rect *other)
{
    const int gap = scaled(kToolTipGap, dpi);
    Rect place{field.right() + gap, field.top, tip.width, tip.height};
    if (place.right() > screen.right()) {
        place.left = field.left - gap - tip.width;
        if (place.left < screen.left)  // no room on either side: against the screen's right edge
            place.left = screen.right() - tip.width;
    }
    // On the screen whatever room the field leaves (a field partly past the
    // screen's edge, a tooltip wider than the screen).
    place.left = std::max(screen.left, std::min(place.left, screen.right() - tip.width));
    const auto fitHeight = [&](int top) {
        return std::max(screen.top, std::min(top, screen.bottom() - tip.height));
    };
    place.top = fitHeight(field.top);
    if (other && intersects(place, *other)) {
        if (other->bottom() + gap + tip.height <= screen.bottom())
            place.top = other->bottom() + gap;
        else if (other->top - gap - tip.height >= screen.top)
            place.top = other->top - gap - tip.height;
    }
    return place;
}

}  // namespace voltrane::form
