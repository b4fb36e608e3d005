/*
 * Joins UTF-8 identity constants with fixed Russian words and converts each joined text once,
 * through fromUtf8, while siteUrl hands out its constant as it is.
 */
#include "form/aboutwindow.h"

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

const char *siteUrl() { return identity::kSiteUrl; }

std::u32string aboutLinkDescription()
{
    return fromUtf8(std::string("Открыть сайт разработчика в браузере: ") + identity::kSiteUrl);
}

}  // namespace voltrane::form
