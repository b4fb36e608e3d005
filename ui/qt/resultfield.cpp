#include "ui/qt/resultfield.h"

#include "form/flow.h"
#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "ui/qt/lookandfeel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionFrame>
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

}  // namespace

ResultField::ResultField(QWidget *parent)
    : QLineEdit(parent),
      designFont_(fontFor(form::kControlFont))
{
    setFont(designFont_);
    connect(this, &QLineEdit::textChanged, this, [this] { fit(); });
    fit();
}

QRect ResultField::contentsArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect ResultField::inkArea() const
{
    QRect area = contentsArea().adjusted(form::kResultInkMargin, 0, -form::kResultInkMargin, 0);
    if (showsWarningMark())
        area.setLeft(area.left() + markRoom(area.left()));
    return area;
}

int ResultField::markRoom(int inkLeft)
{
    // Qt's geometry is in device-independent pixels, the form layer's 96 dpi.
    return form::warningMarkRoom(inkLeft, 96);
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
    const bool marked = showsWarningMark();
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
    if (showsWarningMark() != marked)
        markChanged();
    describe();
    update();
}

void ResultField::setNotes(const form::ResultNotes &notes)
{
    const bool marked = showsWarningMark();
    notes_ = notes;
    if (showsWarningMark() != marked)
        markChanged();
    describe();
    update();
}

void ResultField::markChanged()
{
    // Qt's own drawing while the field is edited keeps clear of the mark
    // too: its text starts where the ink area does.
    setTextMargins(0, 0, 0, 0);
    if (showsWarningMark())
        setTextMargins(markRoom(contentsArea().left() + form::kResultInkMargin), 0, 0, 0);
    fit();
}

void ResultField::describe()
{
    setToolTip(QString::fromStdU32String(form::resultToolTip(text().toStdU32String(), stale_, notes_)));
    setAccessibleDescription(QString::fromStdU32String(form::resultDescription(stale_, notes_)));
}

bool ResultField::event(QEvent *event)
{
    // A note line can be long: shown as rich text, the tooltip wraps at a
    // readable width instead of running across the screen. The tooltip
    // property itself stays the plain text.
    if (event->type() == QEvent::ToolTip && toolTip().contains(QLatin1Char('\n'))) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // One paragraph a line, a little apart, so that a wrapped line is
        // still told from the next.
        QString rich;
        for (const QString &line : toolTip().split(QLatin1Char('\n')))
            rich += QStringLiteral("<p style=\"margin:0 0 3px 0\">") + line.toHtmlEscaped() + QStringLiteral("</p>");
        QToolTip::showText(help->globalPos(), rich, this, QRect(), toolTipDuration());
        return true;
    }
    return QLineEdit::event(event);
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
        QPainter painter(this);
        paintWarningMark(painter);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    paintWarningMark(painter);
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

void ResultField::paintWarningMark(QPainter &painter) const
{
    if (!showsWarningMark())
        return;
    // The field's own colours: its text colour for the sign, its base for
    // the exclamation cut out of it, readable in any colour scheme.
    const form::WarningMark mark = form::warningMark(height(), 96);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Text));
    QPolygon triangle;
    for (const form::Point &p : mark.triangle)
        triangle << QPoint(p.x, p.y);
    painter.drawPolygon(triangle);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(qtRect(mark.bar), palette().color(QPalette::Base));
    painter.fillRect(qtRect(mark.dot), palette().color(QPalette::Base));
    painter.restore();
}

}  // namespace voltrane::qt
