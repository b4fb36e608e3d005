#include "aboutwindow.h"

#include "buildconfig.h"
#include "text.h"

namespace voltrane::form {

std::u32string aboutMemoText()
{
    return fromUtf8("Voltrane версия от \n24.05.2014    \n" VOLTRANE_AUTHOR_LINE);
}

std::u32string aboutLinkText()
{
    return fromUtf8("Сайт разработчика " VOLTRANE_SITE_DOMAIN);
}

const char *siteUrl() { return VOLTRANE_SITE_URL; }

std::u32string aboutLinkDescription()
{
    return fromUtf8("Открыть сайт разработчика в браузере: " VOLTRANE_SITE_URL);
}

}  // namespace voltrane::form
