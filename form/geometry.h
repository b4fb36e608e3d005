#pragma once

// Plain geometry for the windows' tables: pixels at 96 dpi, no toolkit types.
namespace voltrane::form {

struct Size {
    int width;
    int height;
};

// Left and top within the parent's client area.
struct Rect {
    int left;
    int top;
    int width;
    int height;

    constexpr int right() const { return left + width; }    // one past the last column
    constexpr int bottom() const { return top + height; }   // one past the last row
};

// A length at 96 dpi at another density, rounded to the nearest pixel
// (halves away from zero), as the system scales its own metrics.
constexpr int scaled(int at96, int dpi)
{
    const long long product = static_cast<long long>(at96) * dpi;
    return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

constexpr Rect scaled(const Rect &at96, int dpi)
{
    return Rect{scaled(at96.left, dpi), scaled(at96.top, dpi), scaled(at96.width, dpi), scaled(at96.height, dpi)};
}

// A control that shows a text, grown where the font in use draws the text
// wider or taller than the design allows for (a substitute font, another
// density): a caption is never cut.
constexpr Rect grownToText(Rect designed, int textWidth, int textHeight)
{
    designed.width = designed.width > textWidth ? designed.width : textWidth;
    designed.height = designed.height > textHeight ? designed.height : textHeight;
    return designed;
}

enum class Align { Left, Center };

// A colour of the windows' design.
struct Rgb {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

struct FontDesign {
    const char *family;
    int pixelSize;
    bool bold;
};

}  // namespace voltrane::form
