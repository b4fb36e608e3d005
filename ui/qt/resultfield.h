#pragma once

#include "form/resultview.h"
#include "ui/qt/fittedfield.h"

namespace voltrane::qt {

class MarkBeside;

// A field the program writes a result into. It draws its view
// (form/resultview.h) and keeps no state of its own about the result: the
// flow decides the text, whether it is current, stale or typed over, its
// fitted size and placement, its tooltip and description, and hands it here
// once per change. Its text is always the whole result: what the tooltip,
// assistive technology and a copy take. While it is not being edited it
// draws the fitted text itself; edited, Qt's own drawing shows it in the
// fitted font. The warning mark, or the notes mark of a result with notes
// and no warning, is drawn beside the field, outside it, by a small
// neighbour label that is the field's accessible label too (named for what
// it is, described by the field's notes); hovering it shows the field's
// tooltip, beside the field, and the keyboard focus shows it too when the
// field has notes.
class ResultField : public FittedField {
    Q_OBJECT

public:
    // `parent` holds the marks beside the field too: a field has one of each.
    explicit ResultField(QWidget *parent);
    ~ResultField() override;

    // Draws a new view: its text (unless it is the user's own typing), its
    // fitted font and its ink for the field's focus (again at each focus
    // change), the mark beside the field, its tooltip and accessible
    // description.
    void showView(const form::ResultView &view);
    const form::ResultView &view() const { return view_; }
    // The marks beside the field (children of the field's parent), each
    // shown while the view has it.
    QWidget *warningMark() const;
    QWidget *notesMark() const;

protected:
    bool toolTipOnFocus() const override { return view_.toolTipOnFocus; }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool editing() const;
    void placeMarks();
    void applyInk();

    form::ResultView view_;
    QColor normalText_;
    MarkBeside *warningMark_;
    MarkBeside *notesMark_;
};

}  // namespace voltrane::qt
