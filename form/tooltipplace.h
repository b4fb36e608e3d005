#pragma once

#include "form/geometry.h"

// Where a field's tooltip stands on the screen, for both windows: to the
// right of the field, its top aligned with the field's, so that it covers
// no other field of the group (a group's fields stand in a column, their
// labels left of them), wherever on the screen the field is. Where the
// screen has no room on the right it stands left of the field the same way;
// it is moved up as far as the screen's bottom needs, and never leaves the
// screen. A tooltip already shown (the one the keyboard focus shows, say)
// is not covered: the new one moves below it, or above it, where the screen
// has room.
namespace voltrane::form {

// The room between a field and its tooltip at 96 dpi.
constexpr int kToolTipGap = 4;

// `field`: the field's rectangle on the screen; `tip`: the tooltip's size;
// `screen`: the work area of the screen the field is on; `other`: another
// tooltip shown, or null. All in the screen's pixels at `dpi`.
Rect toolTipBeside(const Rect &field, Size tip, const Rect &screen, int dpi, const Rect *other = nullptr);

// Whether two rectangles share a pixel.
constexpr bool intersects(const Rect &a, const Rect &b)
{
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

}  // namespace voltrane::form
