#pragma once

#include "form/inputview.h"
#include "ui/qt/fittedfield.h"

namespace voltrane::qt {

// A field the user types an input into. While it does not have the keyboard
// focus it draws its view (form/inputview.h): the whole text fitted by the
// results' rule, or its start and the cut mark, never a number with a digit
// scrolled out of sight. Focused, it is Qt's own edit at the control's font,
// scrolling to its caret; when the focus leaves, its caret goes back to the
// start, so that its next edit starts from the first character too. A click
// that gives it the focus puts the caret at the character clicked in the
// drawing. Its text is the user's: the view never sets it.
class InputField : public FittedField {
    Q_OBJECT

public:
    InputField(const QString &text, QWidget *parent);

    // Draws a new view (while not focused), with its tooltip and accessible description.
    void showView(const form::InputView &view);
    const form::InputView &view() const { return view_; }

protected:
    bool toolTipOnFocus() const override { return view_.toolTipOnFocus; }
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The character of the whole text nearest a point of the drawing.
    int indexAtDrawn(int x) const;

    form::InputView view_;
    bool pressGaveFocus_ = false;  // the focus came with a press still to be handled
};

}  // namespace voltrane::qt
