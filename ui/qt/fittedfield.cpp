#include "ui/qt/fittedfield.h"

#include "form/mainformtable.h"
#include "form/tooltipplace.h"
#include "ui/qt/lookandfeel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolTip>

namespace voltrane::qt {

namespace {

// The tooltip Qt shows (one for the whole application), while it is up.
QWidget *shownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// Focus from the keyboard or the program, not from the pointer (which is
// there to hover) nor from the window or a menu coming back.
bool keyboardFocus(Qt::FocusReason reason)
{
    return reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

int inkExtent(const QFontMetrics &metrics, const QString &text, int *inkLeft)
{
    const QRect ink = metrics.boundingRect(text);
    const int left = qMin(0, ink.left());
    if (inkLeft)
        *inkLeft = left;
    return qMax(metrics.horizontalAdvance(text), ink.right() + 1) - left;
}

void showToolTipBeside(QWidget *widget, const QString &text)
{
    const QRect field(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // Rich text, so that a long line wraps at a readable width instead of
    // running across the screen (and past room beside the field).
    QString rich;
    for (const QString &line : text.split(QLatin1Char('\n')))
        rich += QStringLiteral("<p style=\"margin:0 0 3px 0\">") + line.toHtmlEscaped() + QStringLiteral("</p>");
    QToolTip::showText(field.topRight(), rich, widget, QRect(), widget->toolTipDuration());
    // Qt places its tooltip below the point it is given; the form layer's
    // place is beside the field.
    QWidget *tip = shownToolTip();
    if (!tip)
        return;
    const QScreen *screen = widget->screen();
    const QRect area = screen ? screen->availableGeometry() : field;
    // The tooltip whole, with whatever frame the platform gives it; a
    // window's move() places that frame.
    const QSize size = tip->frameGeometry().size();
    const form::Rect place =
        form::toolTipBeside({field.x(), field.y(), field.width(), field.height()}, {size.width(), size.height()},
                            {area.x(), area.y(), area.width(), area.height()}, kDesignDpi);
    tip->move(place.left, place.top);
}

FittedField::FittedField(QWidget *parent) : QLineEdit(parent), designFont_(fontFor(form::kControlFont))
{
    setFont(designFont_);
}

QFont FittedField::fontAt(int pixelSize) const
{
    QFont sized = designFont_;
    sized.setPixelSize(pixelSize);
    return sized;
}

QRect FittedField::contentsArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect FittedField::inkArea() const
{
    return contentsArea().adjusted(form::kResultInkMargin, 0, -form::kResultInkMargin, 0);
}

form::FieldMetrics FittedField::metrics() const
{
    return {inkArea().width(), form::kControlFont.pixelSize,
            [font = designFont_](const std::u32string &candidate, int pixelSize) {
                QFont sized = font;
                sized.setPixelSize(pixelSize);
                return inkExtent(QFontMetrics(sized), QString::fromStdU32String(candidate));
            }};
}

QRect FittedField::drawFitted(QPainter &painter, const form::ResultFit &fit, int inkLeft, const QColor &ink,
                              bool selected)
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QString shown = QString::fromStdU32String(fit.shown);
    if (shown.isEmpty())
        return {};
    // Where the view places it: from the ink area's left.
    const QFont font = fontAt(fit.pixelSize);
    const QRect area = inkArea();
    const QFontMetrics metrics(font);
    int bearing = 0;
    const int width = inkExtent(metrics, shown, &bearing);
    const int left = area.left() + inkLeft;
    const int height = metrics.ascent() + metrics.descent();
    const int top = area.top() + (area.height() - height) / 2;
    QColor colour = ink;
    if (selected) {
        painter.fillRect(QRect(left, top, width, height), palette().color(QPalette::Highlight));
        colour = palette().color(QPalette::HighlightedText);
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPoint(left - bearing, top + metrics.ascent()), shown);
    return QRect(left, top, width, height);
}

void FittedField::showToolTipBeside()
{
    qt::showToolTipBeside(this, toolTip());
}

bool FittedField::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        showToolTipBeside();
        return true;
    }
    return QLineEdit::event(event);
}

void FittedField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    emit measureChanged();
}

void FittedField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // What the field has to tell reaches a keyboard user as it reaches the
    // pointer: beside the field, until the focus leaves or a key is
    // pressed. Shown once the focus has settled: a tooltip goes at any later
    // focus change, and this one is still being delivered.
    if (toolTipOnFocus() && keyboardFocus(event->reason())) {
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus() || !toolTipOnFocus())
                return;
            showToolTipBeside();
            focusToolTip_ = true;
        });
    }
}

void FittedField::hideFocusToolTip()
{
    if (focusToolTip_)
        QToolTip::hideText();
    focusToolTip_ = false;
}

void FittedField::focusOutEvent(QFocusEvent *event)
{
    hideFocusToolTip();
    QLineEdit::focusOutEvent(event);
}

void FittedField::keyPressEvent(QKeyEvent *event)
{
    hideFocusToolTip();
    QLineEdit::keyPressEvent(event);
}

}  // namespace voltrane::qt
