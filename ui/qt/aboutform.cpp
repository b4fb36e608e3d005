/*
 * Lays out a fixed-size dialog from a read-only text and a link, and brings each way of pressing
 * the link to one handler, which hands the site address to the opener passed at construction. The
 * dialog is the link's event filter: it turns pointer and focus events into the hover look, and a
 * left-button release or Space into a press. Assistive technology comes by another path, through
 * an accessible object that emits the link's signal. Construction order matters, since fonts and
 * texts must be set before they are measured for the layout.
 */
#include "ui/qt/aboutform.h"

#include "form/aboutform.h"
#include "ui/qt/lookandfeel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace voltrane::qt {

namespace {

// The link as assistive technology sees it: a link with a press action,
// not static text.
class SiteLinkAccessible : public QAccessibleWidget {
public:
    SiteLinkAccessible(SiteLink *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // The name is the label's current text; other kinds, the description among them, come from
        // the base class.
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            emit static_cast<SiteLink *>(widget())->activated();
    }
};

QAccessibleInterface *siteLinkAccessible(const QString &className, QObject *object)
{
    // The string must match the class's full meta-object name. If SiteLink is renamed or moved to
    // another namespace without it, the link silently falls back to being exposed as a plain
    // label.
    if (className == QLatin1String("voltrane::qt::SiteLink") && object && object->isWidgetType())
        return new SiteLinkAccessible(static_cast<SiteLink *>(object));
    // Null tells Qt that this factory does not handle the class, so it goes on looking.
    return nullptr;
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// CustomizeWindowHint drops the default title bar set, leaving just the hints listed: title,
// system menu and close button.
TAboutForm::TAboutForm(QWidget *parent, UrlOpener openUrl)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      openUrl_(std::move(openUrl))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QString::fromUtf8(form::kAboutCaption));
    setPalette(lightPalette());
    setAutoFillBackground(true);
    setFont(fontFor(form::kAboutWindowFont));

    MemoLicense = new QPlainTextEdit(this);
    MemoLicense->setObjectName(QStringLiteral("MemoLicense"));
    MemoLicense->setFont(fontFor(form::kAboutMemoFont));
    MemoLicense->setReadOnly(true);
    MemoLicense->setFrameShape(QFrame::NoFrame);
    MemoLicense->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLicense->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout below is told only the line spacing, so a document margin would take room it does
    // not know about.
    MemoLicense->document()->setDocumentMargin(0);
    MemoLicense->setPlainText(QString::fromStdU32String(form::aboutMemoText()));
    // Named for assistive technology: its lines are its value.
    MemoLicense->setAccessibleName(QString::fromUtf8(form::kAboutMemoName));

    // The static makes installation happen once per process, however many dialogs are built; the
    // comma expression only supplies a value to initialise it with.
    static const bool factoryInstalled = (QAccessible::installFactory(siteLinkAccessible), true);
    Q_UNUSED(factoryInstalled);
    LblProgSite = new SiteLink(QString::fromStdU32String(form::aboutLinkText()), this);
    LblProgSite->setObjectName(QStringLiteral("LblProgSite"));
    LblProgSite->setFont(fontFor(form::kAboutLinkFont));
    // Only the accessible press arrives through this signal. The event filter calls the handler
    // directly, so one press opens the address once.
    connect(LblProgSite, &SiteLink::activated, this, &TAboutForm::LblProgSiteClick);
    setTextColor(LblProgSite, qtColor(form::kLinkColour));

    // All three lines of the text and the whole link stay visible, whatever
    // the fonts in use (Qt's pixels are the design's: kDesignDpi).
    const QSize linkText = LblProgSite->sizeHint();
    const form::AboutLayout layout = form::layOutAboutForm(kDesignDpi, MemoLicense->fontMetrics().lineSpacing(),
                                                           linkText.width(), linkText.height());
    MemoLicense->setGeometry(qtRect(layout.memo));
    LblProgSite->setGeometry(qtRect(layout.link));
    setFixedSize(layout.client.width, layout.client.height);
    // Reachable from the keyboard too: Tab gives it the hover look, Space opens.
    LblProgSite->setFocusPolicy(Qt::TabFocus);
    LblProgSite->setAccessibleName(LblProgSite->text());
    LblProgSite->setAccessibleDescription(QString::fromStdU32String(form::aboutLinkDescription()));
    LblProgSite->installEventFilter(this);

    setTabOrder(MemoLicense, LblProgSite);
    // Starting in the memo keeps the link in its resting colour, as FocusIn would give it the
    // hover look.
    MemoLicense->setFocus();
}

QUrl TAboutForm::siteUrl()
{
    return QUrl(QString::fromUtf8(form::siteUrl()), QUrl::StrictMode);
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
    // The hover look lasts while the link has either the pointer or the focus. If it was reached
    // by Tab and the pointer then crosses it, Leave changes nothing and the later FocusOut
    // restores the resting look.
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
        // The position is relative to the link, so a press that starts on it and is dragged
        // outside before release opens nothing.
        if (mouse->button() == Qt::LeftButton && LblProgSite->rect().contains(mouse->position().toPoint()))
            LblProgSiteClick();
        return true;
    }
    case QEvent::KeyPress:
        // Other keys are not consumed here, so Escape and Enter can still reach the dialog's
        // keyPressEvent.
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
    setTextColor(LblProgSite, qtColor(form::kLinkHoverColour));
}

void TAboutForm::LblProgSiteMouseLeave()
{
    LblProgSite->unsetCursor();
    setTextColor(LblProgSite, qtColor(form::kLinkColour));
}

// The opener must hold a callable, since calling an empty std::function throws
// std::bad_function_call.
void TAboutForm::LblProgSiteClick()
{
    // A failure to open the address is not reported.
    openUrl_(siteUrl());
}

}  // namespace voltrane::qt
