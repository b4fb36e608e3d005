#pragma once

#include "form/geometry.h"

#include <string>

// The About window as data: its texts, sizes and fonts.
namespace voltrane::form {

constexpr char kAboutCaption[] = "О программе";
constexpr Size kAboutClientSize{437, 112};
constexpr Rect kAboutMemoRect{8, 8, 417, 49};   // MemoLicense
constexpr Rect kAboutLinkRect{8, 76, 348, 23};  // LblProgSite
constexpr int kAboutMemoLines = 3;
constexpr FontDesign kAboutWindowFont{"Tahoma", 11, false};  // no control draws with it
constexpr FontDesign kAboutMemoFont{"Verdana", 19, false};
constexpr FontDesign kAboutLinkFont{"Verdana", 19, true};
// The link is black, and blue while the pointer is over it.
constexpr Rgb kLinkColour{0, 0, 0};
constexpr Rgb kLinkHoverColour{0, 0, 255};

// The About window laid out for the fonts in use, in pixels at `dpi`: the
// memo shows its three lines whole and the link its whole text; where the
// fonts need more room than the design, they grow and the window with them.
struct AboutLayout {
    Rect memo;
    Rect link;
    Size client;
};
// memoLineHeight: a line of the memo's font; linkWidth and linkHeight: the
// link's text drawn in its font. All in pixels at `dpi`.
AboutLayout layOutAboutForm(int dpi, int memoLineHeight, int linkWidth, int linkHeight);

// The three lines of the memo: name and "version of", the version date, the
// authorship line (a build setting), joined by "\n".
std::u32string aboutMemoText();
// "Сайт разработчика " and the site's domain (a build setting).
std::u32string aboutLinkText();
// The developer site's https address (a build setting, checked when
// configuring), as UTF-8.
const char *siteUrl();
// What assistive technology says the link does.
std::u32string aboutLinkDescription();
// What it calls the text of the memo (its lines are its value).
constexpr char kAboutMemoName[] = "Сведения о программе";

}  // namespace voltrane::form
