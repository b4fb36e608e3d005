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

enum class Align { Left, Center };

struct FontDesign {
    const char *family;
    int pixelSize;
    bool bold;
};

}  // namespace voltrane::form
