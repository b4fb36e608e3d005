#pragma once

#include "form/resultfit.h"

#include <QLineEdit>

class QPainter;

namespace voltrane::qt {

// What a field drawn from the form layer's view has whatever it shows (an
// input, inputfield.h, or a result, resultfield.h): the design font and how
// it measures a text for the flow's fitting, its ink area, the drawing of a
// fitted text, and its tooltip — shown beside the field, right of it and
// top aligned (form/tooltipplace.h), on hovering it and, where the view
// says so, on the keyboard focus, gone when the focus leaves, on Escape or
// on the next key.
class FittedField : public QLineEdit {
    Q_OBJECT

public:
    explicit FittedField(QWidget *parent);

    // How the field measures a text, for the flow's fitting.
    form::FieldMetrics metrics() const;
    // Shows the field's tooltip beside it, as a hover does.
    void showToolTipBeside();
    // Hides the tooltip the keyboard focus showed, if it is up (a key was pressed).
    void hideFocusToolTip();

signals:
    // The field's size changed: its text is to be fitted again.
    void measureChanged();

protected:
    // Whether the keyboard focus shows the tooltip (the view has something to tell).
    virtual bool toolTipOnFocus() const = 0;
    // Inside the frame, as the style lays out a line edit's text.
    QRect contentsArea() const;
    // Where the ink may go: inside the frame, less the margin kept from it.
    QRect inkArea() const;
    // The frame and background, then `fit.shown` at its size from `inkLeft`
    // in the ink area, vertically centred; over the selection's colour
    // when `selected`. Returns where its ink's box lies.
    QRect drawFitted(QPainter &painter, const form::ResultFit &fit, int inkLeft, const QColor &ink, bool selected);
    const QFont &designFont() const { return designFont_; }
    QFont fontAt(int pixelSize) const;

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFont designFont_;
    bool focusToolTip_ = false;  // the tooltip the focus showed is up
};

// The width a text takes in a font: its advance, or its ink where that
// reaches further (a glyph may overhang its advance on either side); and
// where its ink begins left of its origin (zero or less).
int inkExtent(const QFontMetrics &metrics, const QString &text, int *inkLeft = nullptr);

// Shows a tooltip text for a widget beside the widget's rectangle on the
// screen (form/tooltipplace.h). A text of several lines is shown as rich
// text, a paragraph a line, wrapped at a readable width; the widget's
// tooltip property stays the plain text.
void showToolTipBeside(QWidget *widget, const QString &text);

}  // namespace voltrane::qt
