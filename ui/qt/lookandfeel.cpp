#include "ui/qt/lookandfeel.h"

#include <QApplication>
#include <QColor>
#include <QFontDatabase>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace voltrane::qt {

QPalette lightPalette()
{
    // Derived from a light button colour, so disabled and 3D shades fit it.
    QPalette palette(QColor(0xF0, 0xF0, 0xF0));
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
    palette.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    return palette;
}

namespace {

// The family itself where the system has it, else DejaVu Sans (close in
// metrics to both and on every Linux desktop), else the default sans-serif.
// Asking the font database first is cheap; naming a family it lacks makes Qt
// search the system's substitutes for it, which costs start-up time.
QString familyOr(const QString &wanted)
{
    if (QFontDatabase::hasFamily(wanted))
        return wanted;
    static const QString dejaVu = QStringLiteral("DejaVu Sans");
    return QFontDatabase::hasFamily(dejaVu) ? dejaVu : QString();
}

}  // namespace

QFont fontFor(const form::FontDesign &design)
{
    static QHash<QString, QString> families;
    const QString wanted = QString::fromLatin1(design.family);
    auto it = families.find(wanted);
    if (it == families.end())
        it = families.insert(wanted, familyOr(wanted));
    QFont font;
    if (!it->isEmpty())
        font.setFamily(*it);
    font.setPixelSize(design.pixelSize);
    font.setBold(design.bold);
    return font;
}

bool applyApplicationLook(QApplication &app)
{
    QApplication::setPalette(lightPalette());
    auto *translator = new QTranslator(&app);
    const bool loaded = translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return loaded;
}

}  // namespace voltrane::qt
