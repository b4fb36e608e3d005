/*
 * Joins UTF-8 identity constants into the About window's UTF-32 texts, and lays the window out in
 * an order that matters: the memo's growth comes first, because the link's position and the client
 * height both add it.
 */
#include "form/aboutform.h"

#include "calc/text.h"
#include "identity/identity.h"

namespace voltrane::form {

std::u32string aboutMemoText()
{
    return fromUtf8(std::string(identity::kAppTitle) + " версия от \n" + identity::kReleaseDateShown + "    \n"
                    + identity::kAuthorLine);
}

std::u32string aboutLinkText()
{
    return fromUtf8(std::string("Сайт разработчика ") + identity::kSiteDomain);
}

AboutLayout layOutAboutForm(int dpi, int memoLineHeight, int linkWidth, int linkHeight)
{
    AboutLayout layout;
    layout.memo = scaled(kAboutMemoRect, dpi);
    // The 2 is the memo's own room above and below its lines.
    const int memoHeight = kAboutMemoLines * memoLineHeight + 2;
    // At 96 dpi with 20-pixel lines the memo needs 3 * 20 + 2 = 62 pixels against 49, so grow is
    // 13 and the link's top goes from 76 to 89.
    const int grow = memoHeight > layout.memo.height ? memoHeight - layout.memo.height : 0;
    layout.memo.height += grow;
    layout.link = grownToText(scaled(kAboutLinkRect, dpi), linkWidth, linkHeight);
    layout.link.top += grow;
    const int width = scaled(kAboutClientSize.width, dpi);
    // As much room right of the link as left of it.
    const int linkNeeds = layout.link.right() + layout.link.left;
    layout.client = Size{width > linkNeeds ? width : linkNeeds, scaled(kAboutClientSize.height, dpi) + grow};
    return layout;
}

const char *siteUrl() { return identity::kSiteUrl; }

std::u32string aboutLinkDescription()
{
    return fromUtf8(std::string("Открыть сайт разработчика в браузере: ") + identity::kSiteUrl);
}

}  // namespace voltrane::form
