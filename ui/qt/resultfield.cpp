#include "ui/qt/resultfield.h"

#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "ui/qt/lookandfeel.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolTip>

namespace voltrane::qt {

namespace {

// The width a text takes in a font: its advance, or its ink where that
// reaches further (a glyph may overhang its advance on either side).
int inkExtent(const QFontMetrics &metrics, const QString &text, int *inkLeft = nullptr)
{
    const QRect ink = metrics.boundingRect(text);
    const int left = qMin(0, ink.left());
    if (inkLeft)
        *inkLeft = left;
    return qMax(metrics.horizontalAdvance(text), ink.right() + 1) - left;
}

// A tooltip of several lines: shown as rich text, it wraps a long note line
// at a readable width instead of running across the screen, one paragraph a
// line, a little apart, so that a wrapped line is still told from the next.
// The tooltip property itself stays the plain text.
void showToolTipText(const QPoint &globalPos, const QString &text, QWidget *widget)
{
    if (!text.contains(QLatin1Char('\n'))) {
        QToolTip::showText(globalPos, text, widget);
        return;
    }
    QString rich;
    for (const QString &line : text.split(QLatin1Char('\n')))
        rich += QStringLiteral("<p style=\"margin:0 0 3px 0\">") + line.toHtmlEscaped() + QStringLiteral("</p>");
    QToolTip::showText(globalPos, rich, widget, QRect(), widget->toolTipDuration());
}

}  // namespace

// The warning mark, beside its field in the field's parent. Part of the
// field for the pointer: hovering it shows the field's tooltip.
class WarningMarkBeside : public QWidget {
public:
    explicit WarningMarkBeside(ResultField *field) : QWidget(field->parentWidget()), field_(field)
    {
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    // At the form layer's place for a field at this geometry.
    void placeBeside(const QRect &field)
    {
        mark_ = form::warningMarkBeside(form::Rect{field.x(), field.y(), field.width(), field.height()},
                                        kDesignDpi);
        setGeometry(qtRect(mark_.bounds));
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            field_->showToolTipAt(static_cast<QHelpEvent *>(event)->globalPos());
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        // The system's colours where the mark lies: the window's text for
        // the sign, its background for the exclamation cut out of it,
        // readable in any colour scheme.
        QPainter painter(this);
        painter.translate(-mark_.bounds.left, -mark_.bounds.top);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        QPolygon triangle;
        for (const form::Point &p : mark_.triangle)
            triangle << QPoint(p.x, p.y);
        painter.drawPolygon(triangle);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(qtRect(mark_.bar), palette().color(QPalette::Window));
        painter.fillRect(qtRect(mark_.dot), palette().color(QPalette::Window));
    }

private:
    ResultField *field_;
    form::WarningMark mark_{};
};

ResultField::ResultField(QWidget *parent)
    : QLineEdit(parent),
      designFont_(fontFor(form::kControlFont)),
      normalText_(palette().color(QPalette::Active, QPalette::Text)),
      mark_(new WarningMarkBeside(this))
{
    setFont(designFont_);
}

// The mark is the parent's child, beside the field, and goes with the field.
ResultField::~ResultField() { delete mark_; }

QWidget *ResultField::warningMark() const { return mark_; }

QRect ResultField::contentsArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect ResultField::inkArea() const
{
    return contentsArea().adjusted(form::kResultInkMargin, 0, -form::kResultInkMargin, 0);
}

form::ResultMetrics ResultField::metrics() const
{
    return {inkArea().width(), form::kControlFont.pixelSize,
            [font = designFont_](const std::u32string &candidate, int pixelSize) {
                QFont sized = font;
                sized.setPixelSize(pixelSize);
                return inkExtent(QFontMetrics(sized), QString::fromStdU32String(candidate));
            }};
}

void ResultField::showView(const form::ResultView &view)
{
    const QString text = QString::fromStdU32String(view.text);
    // The user's own typing is what the field holds already.
    if (view.state != form::ResultState::TypedOver && this->text() != text) {
        setText(text);
        // Should the user come to edit it, the field starts from the sign
        // and the leading digits.
        setCursorPosition(0);
    }
    if (view.fit.pixelSize != font().pixelSize()) {
        QFont fitted = designFont_;
        fitted.setPixelSize(view.fit.pixelSize);
        setFont(fitted);
    }
    view_ = view;
    applyInk();
    const QString toolTip = QString::fromStdU32String(view.toolTip);
    if (this->toolTip() != toolTip)
        setToolTip(toolTip);
    const QString description = QString::fromStdU32String(view.description);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    placeWarningMark();
    mark_->setVisible(view.mark);
    update();
}

void ResultField::applyInk()
{
    // The palette carries the ink, so that Qt's own drawing while the field
    // is edited shows it too: the disabled-text colour, or the ordinary one,
    // as the view gives it for the field's focus.
    const form::ResultInk wanted = hasFocus() ? view_.focusedInk : view_.ink;
    const QColor ink = wanted == form::ResultInk::Grey ? palette().color(QPalette::Disabled, QPalette::Text) : normalText_;
    if (palette().color(QPalette::Active, QPalette::Text) != ink) {
        QPalette colours = palette();
        colours.setColor(QPalette::Active, QPalette::Text, ink);
        colours.setColor(QPalette::Inactive, QPalette::Text, ink);
        setPalette(colours);
    }
}

void ResultField::placeWarningMark()
{
    if (mark_->objectName().isEmpty() && !objectName().isEmpty())
        mark_->setObjectName(objectName() + QStringLiteral("Mark"));
    mark_->placeBeside(geometry());
}

void ResultField::showToolTipAt(const QPoint &globalPos)
{
    showToolTipText(globalPos, toolTip(), this);
}

bool ResultField::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        showToolTipAt(static_cast<QHelpEvent *>(event)->globalPos());
        return true;
    }
    return QLineEdit::event(event);
}

void ResultField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeWarningMark();
    emit measureChanged();
}

void ResultField::moveEvent(QMoveEvent *event)
{
    QLineEdit::moveEvent(event);
    placeWarningMark();
}

void ResultField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    applyInk();
    // The notes reach a keyboard user as they reach the pointer: next to
    // the field, below it, until the focus leaves or a key is pressed.
    // Shown once the focus has settled: a tooltip goes at any later focus
    // change, and this one is still being delivered.
    if (view_.toolTipOnFocus && event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason) {
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus() || !view_.toolTipOnFocus)
                return;
            showToolTipAt(mapToGlobal(QPoint(0, height())));
            focusToolTip_ = true;
        });
    }
}

void ResultField::hideFocusToolTip()
{
    if (focusToolTip_)
        QToolTip::hideText();
    focusToolTip_ = false;
}

void ResultField::focusOutEvent(QFocusEvent *event)
{
    hideFocusToolTip();
    QLineEdit::focusOutEvent(event);
    applyInk();
}

void ResultField::keyPressEvent(QKeyEvent *event)
{
    hideFocusToolTip();
    QLineEdit::keyPressEvent(event);
}

bool ResultField::editing() const
{
    // Focused with the caret somewhere in it: Qt's own drawing, which
    // follows the caret. Selected whole (as Tab leaves it), it is still
    // shown as a result.
    return hasFocus() && (text().isEmpty() || selectedText() != text());
}

void ResultField::paintEvent(QPaintEvent *event)
{
    if (editing()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QString shown = QString::fromStdU32String(view_.fit.shown);
    if (shown.isEmpty())
        return;

    // Where the view places it: from the ink area's left.
    const QRect area = inkArea();
    const QFontMetrics metrics(font());
    int inkLeft = 0;
    const int width = inkExtent(metrics, shown, &inkLeft);
    const int left = area.left() + view_.inkLeft;
    const int height = metrics.ascent() + metrics.descent();
    const int top = area.top() + (area.height() - height) / 2;

    QColor colour = palette().color(QPalette::Text);
    if (hasFocus() && hasSelectedText()) {
        painter.fillRect(QRect(left, top, width, height), palette().color(QPalette::Highlight));
        colour = palette().color(QPalette::HighlightedText);
    }
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QPoint(left - inkLeft, top + metrics.ascent()), shown);
}

}  // namespace voltrane::qt
