#include "ui/qt/inputfield.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace voltrane::qt {

InputField::InputField(const QString &text, QWidget *parent) : FittedField(parent)
{
    setText(text);
    view_.text = text.toStdU32String();
    view_.fit = {designFont().pixelSize(), true, view_.text};
}

void InputField::showView(const form::InputView &view)
{
    view_ = view;
    const QString toolTip = QString::fromStdU32String(view.toolTip);
    if (this->toolTip() != toolTip)
        setToolTip(toolTip);
    const QString description = QString::fromStdU32String(view.description);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    if (!hasFocus())
        update();
}

void InputField::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFitted(painter, view_.fit, view_.inkLeft, palette().color(QPalette::Text), false);
}

void InputField::focusInEvent(QFocusEvent *event)
{
    pressGaveFocus_ = event->reason() == Qt::MouseFocusReason;
    FittedField::focusInEvent(event);
}

void InputField::focusOutEvent(QFocusEvent *event)
{
    FittedField::focusOutEvent(event);
    pressGaveFocus_ = false;
    // A menu of the field's own, or another window coming to the front,
    // keeps its caret and selection (the field keeps the window's focus;
    // it is drawn from its view meanwhile all the same).
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setCursorPosition(0);
}

int InputField::indexAtDrawn(int x) const
{
    // The drawing's characters, less the cut mark: a point on the mark is
    // where the cut text goes on.
    QString shown = QString::fromStdU32String(view_.fit.shown);
    if (!view_.fit.whole && !shown.isEmpty())
        shown.chop(1);
    const QFontMetrics metrics(fontAt(view_.fit.pixelSize));
    int bearing = 0;
    inkExtent(metrics, shown, &bearing);
    const int origin = inkArea().left() + view_.inkLeft - bearing;
    int best = 0;
    int bestDistance = std::abs(x - origin);
    for (int i = 1; i <= shown.size(); ++i) {
        const int distance = std::abs(x - (origin + metrics.horizontalAdvance(shown.left(i))));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void InputField::mousePressEvent(QMouseEvent *event)
{
    // The press that brought the focus was aimed at the drawing, which may
    // be at a smaller size and unscrolled: its caret goes where it pointed.
    const bool fromDrawing = pressGaveFocus_ && event->button() == Qt::LeftButton;
    const int index = fromDrawing ? indexAtDrawn(event->position().toPoint().x()) : 0;
    pressGaveFocus_ = false;
    QLineEdit::mousePressEvent(event);
    if (fromDrawing)
        setCursorPosition(index);
}

}  // namespace voltrane::qt
