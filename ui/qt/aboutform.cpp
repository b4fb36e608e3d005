#include "aboutform.h"

#include "buildconfig.h"
#include "lookandfeel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace voltrane {

namespace {

// Designed at 96 dpi for Verdana; see the constructor for other fonts.
constexpr QSize kClientSize(437, 112);
constexpr QRect kMemoGeometry(8, 8, 417, 49);
constexpr QRect kLinkGeometry(8, 76, 348, 23);
constexpr int kMemoLines = 3;

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

TAboutForm::TAboutForm(QWidget *parent, UrlOpener openUrl)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      openUrl_(std::move(openUrl))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setPalette(lightPalette());
    setAutoFillBackground(true);
    setFont(tahoma(11));

    MemoLicense = new QPlainTextEdit(this);
    MemoLicense->setObjectName(QStringLiteral("MemoLicense"));
    MemoLicense->setFont(verdana(19));
    MemoLicense->setReadOnly(true);
    MemoLicense->setFrameShape(QFrame::NoFrame);
    MemoLicense->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLicense->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoLicense->document()->setDocumentMargin(0);
    MemoLicense->setPlainText(QStringLiteral("Voltrane версия от \n24.05.2014    \n") +
                              QString::fromUtf8(VOLTRANE_AUTHOR_LINE));


    LblProgSite = new QLabel(QStringLiteral("Сайт разработчика ") +
                                 QString::fromUtf8(VOLTRANE_SITE_DOMAIN), this);
    LblProgSite->setObjectName(QStringLiteral("LblProgSite"));
    LblProgSite->setFont(verdana(19, true));
    setTextColor(LblProgSite, Qt::black);

    // All three lines of the text and the whole link stay visible: where the
    // font in use is taller or the configured domain longer than the design
    // allows for, the text area and the window grow by what is missing.
    const int memoHeight = qMax(kMemoGeometry.height(),
                                kMemoLines * MemoLicense->fontMetrics().lineSpacing() + 2);
    const int grow = memoHeight - kMemoGeometry.height();
    MemoLicense->setGeometry(kMemoGeometry.adjusted(0, 0, 0, grow));
    LblProgSite->setGeometry(kLinkGeometry.translated(0, grow));
    LblProgSite->resize(LblProgSite->sizeHint().expandedTo(kLinkGeometry.size()));
    setFixedSize(qMax(kClientSize.width(), LblProgSite->geometry().right() + 1 + kLinkGeometry.left()),
                 kClientSize.height() + grow);
    // Reachable from the keyboard too: Tab gives it the hover look, Space opens.
    LblProgSite->setFocusPolicy(Qt::TabFocus);
    LblProgSite->setAccessibleName(LblProgSite->text());
    LblProgSite->setAccessibleDescription(siteUrl().toString());
    LblProgSite->installEventFilter(this);

    setTabOrder(MemoLicense, LblProgSite);
    MemoLicense->setFocus();
}

QUrl TAboutForm::siteUrl()
{
    return QUrl(QString::fromUtf8(VOLTRANE_SITE_URL), QUrl::StrictMode);
}

void TAboutForm::openInBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // FormKeyPress: Escape closes; Enter, with no default button, does nothing.
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != LblProgSite)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::FocusIn:
        LblProgSiteMouseEnter();
        break;
    case QEvent::Leave:
        if (!LblProgSite->hasFocus())
            LblProgSiteMouseLeave();
        break;
    case QEvent::FocusOut:
        if (!LblProgSite->underMouse())
            LblProgSiteMouseLeave();
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && LblProgSite->rect().contains(mouse->position().toPoint()))
            LblProgSiteClick();
        return true;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            LblProgSiteClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::LblProgSiteMouseEnter()
{
    LblProgSite->setCursor(Qt::PointingHandCursor);
    setTextColor(LblProgSite, Qt::blue);
}

void TAboutForm::LblProgSiteMouseLeave()
{
    LblProgSite->unsetCursor();
    setTextColor(LblProgSite, Qt::black);
}

void TAboutForm::LblProgSiteClick()
{
    // A failure to open the address is not reported.
    openUrl_(siteUrl());
}

}  // namespace voltrane
