/*
 * Builds a light palette and two fonts from fixed colours, family lists and pixel sizes. Each call
 * makes a new value and returns it; no state is shared, and applying the result is left to the
 * caller.
 */
#include "lookandfeel.h"

#include <QColor>
#include <QStringList>

namespace voltrane {

QPalette lightPalette()
{
    // Derived from a light button colour, so disabled and 3D shades fit it.
    QPalette palette(QColor(0xF0, 0xF0, 0xF0));
    // Both groups get the same colours, so text and selection look the same when the window loses
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x6D, 0x6D, 0x6D));
    }
    // Only the backgrounds are set for disabled widgets: the window stays white, while a disabled
    // field turns grey and so differs from an editable one.
    palette.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    return palette;
}

QFont verdana(int pixelSize, bool bold)
{
    QFont font;
    // Tried in order: the second family serves where the first is not installed.
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont tahoma(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace voltrane
