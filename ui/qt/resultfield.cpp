#include "ui/qt/resultfield.h"

#include "form/flow.h"
#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "ui/qt/lookandfeel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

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

}  // namespace

ResultField::ResultField(QWidget *parent)
    : QLineEdit(parent),
      designFont_(fontFor(form::kControlFont))
{
    setFont(designFont_);
    connect(this, &QLineEdit::textChanged, this, [this] { fit(); });
    fit();
}

QRect ResultField::inkArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.adjusted(form::kResultInkMargin, 0, -form::kResultInkMargin, 0);
}

void ResultField::fit()
{
    const QString whole = text();
    if (whole.isEmpty()) {
        // Nothing to measure (every result field before the first run).
        setFont(designFont_);
        shown_.clear();
        describe();
        update();
        return;
    }
    const form::ResultFit fitted = form::fitResult(
        whole.toStdU32String(), inkArea().width(), form::kControlFont.pixelSize,
        [this](const std::u32string &candidate, int pixelSize) {
            QFont font = designFont_;
            font.setPixelSize(pixelSize);
            return inkExtent(QFontMetrics(font), QString::fromStdU32String(candidate));
        });
    QFont font = designFont_;
    font.setPixelSize(fitted.pixelSize);
    setFont(font);
    shown_ = QString::fromStdU32String(fitted.shown);
    describe();
    update();
}

void ResultField::showResult(const QString &result)
{
    setText(result);
    // Should the user come to edit it, the field starts from the sign and
    // the leading digits.
    setCursorPosition(0);
}

void ResultField::setStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    // The palette carries it, so that Qt's own drawing while the field is
    // edited shows it too: the disabled-text colour, or the one it replaced.
    QPalette colours = palette();
    if (stale) {
        currentText_ = colours.color(QPalette::Active, QPalette::Text);
        colours.setColor(QPalette::Active, QPalette::Text, colours.color(QPalette::Disabled, QPalette::Text));
        colours.setColor(QPalette::Inactive, QPalette::Text, colours.color(QPalette::Disabled, QPalette::Text));
    } else {
        colours.setColor(QPalette::Active, QPalette::Text, currentText_);
        colours.setColor(QPalette::Inactive, QPalette::Text, currentText_);
    }
    setPalette(colours);
    describe();
    update();
}

void ResultField::describe()
{
    setToolTip(QString::fromStdU32String(form::resultToolTip(text().toStdU32String(), stale_)));
    setAccessibleDescription(stale_ ? QString::fromUtf8(form::kStaleNote) : QString());
}

void ResultField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    fit();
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
    if (shown_.isEmpty())
        return;

    const QRect area = inkArea();
    const QFontMetrics metrics(font());
    int inkLeft = 0;
    const int width = inkExtent(metrics, shown_, &inkLeft);
    const int left = (alignment() & Qt::AlignHCenter) && width < area.width()
                         ? area.left() + (area.width() - width) / 2
                         : area.left();
    const int height = metrics.ascent() + metrics.descent();
    const int top = area.top() + (area.height() - height) / 2;

    QColor colour = palette().color(QPalette::Text);
    if (hasFocus() && hasSelectedText()) {
        painter.fillRect(QRect(left, top, width, height), palette().color(QPalette::Highlight));
        colour = palette().color(QPalette::HighlightedText);
    }
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QPoint(left - inkLeft, top + metrics.ascent()), shown_);
}

}  // namespace voltrane::qt
