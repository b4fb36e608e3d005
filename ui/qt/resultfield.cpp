#include "ui/qt/resultfield.h"

#include "ui/qt/lookandfeel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygon>

namespace voltrane::qt {

// A mark beside its field, in the field's parent: the warning sign or the
// notes sign. Part of the field for the pointer (hovering it shows the
// field's tooltip) and for assistive technology (the field's label, named
// for the sign, described by the field's notes).
class MarkBeside : public QLabel {
public:
    enum class Kind { Warning, Notes };

    MarkBeside(ResultField *field, Kind kind) : QLabel(field->parentWidget()), field_(field), kind_(kind)
    {
        setFocusPolicy(Qt::NoFocus);
        setBuddy(field);
        setAccessibleName(QString::fromUtf8(kind == Kind::Warning ? form::kWarningMarkName : form::kNotesMarkName));
        hide();
    }
    // At the form layer's place for a field at this geometry.
    void placeBeside(const QRect &field)
    {
        const form::Rect at{field.x(), field.y(), field.width(), field.height()};
        warning_ = form::warningMarkBeside(at, kDesignDpi);
        notes_ = form::notesMarkBeside(at, kDesignDpi);
        setGeometry(qtRect(kind_ == Kind::Warning ? warning_.bounds : notes_.bounds));
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            field_->showToolTipBeside();
            return true;
        }
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        // The system's colours where the mark lies, readable in any colour
        // scheme: the window's text for the signs, its background for the
        // exclamation cut out of the warning; the notes sign fills nothing.
        QPainter painter(this);
        const QColor text = palette().color(QPalette::WindowText);
        painter.setRenderHint(QPainter::Antialiasing);
        if (kind_ == Kind::Warning) {
            painter.translate(-warning_.bounds.left, -warning_.bounds.top);
            painter.setPen(Qt::NoPen);
            painter.setBrush(text);
            QPolygon triangle;
            for (const form::Point &p : warning_.triangle)
                triangle << QPoint(p.x, p.y);
            painter.drawPolygon(triangle);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(qtRect(warning_.bar), palette().color(QPalette::Window));
            painter.fillRect(qtRect(warning_.dot), palette().color(QPalette::Window));
            return;
        }
        painter.translate(-notes_.bounds.left, -notes_.bounds.top);
        const qreal half = notes_.stroke / 2.0;
        painter.setPen(QPen(text, notes_.stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(qtRect(notes_.bounds)).adjusted(half, half, -half, -half));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(qtRect(notes_.dot), text);
        painter.fillRect(qtRect(notes_.stem), text);
    }

private:
    ResultField *field_;
    Kind kind_;
    form::WarningMark warning_{};
    form::NotesMark notes_{};
};

ResultField::ResultField(QWidget *parent)
    : FittedField(parent),
      normalText_(palette().color(QPalette::Active, QPalette::Text)),
      warningMark_(new MarkBeside(this, MarkBeside::Kind::Warning)),
      notesMark_(new MarkBeside(this, MarkBeside::Kind::Notes))
{
}

// The marks are the parent's children, beside the field, and go with the field.
ResultField::~ResultField()
{
    delete warningMark_;
    delete notesMark_;
}

QWidget *ResultField::warningMark() const { return warningMark_; }
QWidget *ResultField::notesMark() const { return notesMark_; }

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
    if (view.fit.pixelSize != font().pixelSize())
        setFont(fontAt(view.fit.pixelSize));
    view_ = view;
    applyInk();
    const QString toolTip = QString::fromStdU32String(view.toolTip);
    if (this->toolTip() != toolTip)
        setToolTip(toolTip);
    const QString description = QString::fromStdU32String(view.description);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    for (MarkBeside *mark : {warningMark_, notesMark_})
        if (mark->accessibleDescription() != description)
            mark->setAccessibleDescription(description);
    placeMarks();
    warningMark_->setVisible(view.mark);
    notesMark_->setVisible(view.notesMark);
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

void ResultField::placeMarks()
{
    if (warningMark_->objectName().isEmpty() && !objectName().isEmpty()) {
        warningMark_->setObjectName(objectName() + QStringLiteral("Mark"));
        notesMark_->setObjectName(objectName() + QStringLiteral("NotesMark"));
    }
    warningMark_->placeBeside(geometry());
    notesMark_->placeBeside(geometry());
}

void ResultField::resizeEvent(QResizeEvent *event)
{
    placeMarks();
    FittedField::resizeEvent(event);
}

void ResultField::moveEvent(QMoveEvent *event)
{
    FittedField::moveEvent(event);
    placeMarks();
}

void ResultField::focusInEvent(QFocusEvent *event)
{
    FittedField::focusInEvent(event);
    applyInk();
}

void ResultField::focusOutEvent(QFocusEvent *event)
{
    FittedField::focusOutEvent(event);
    applyInk();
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
    drawFitted(painter, view_.fit, view_.inkLeft, palette().color(QPalette::Text), hasFocus() && hasSelectedText());
}

}  // namespace voltrane::qt
