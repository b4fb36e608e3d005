#pragma once

#include "form/resultview.h"

#include <QLineEdit>

namespace voltrane::qt {

class WarningMarkBeside;

// A field the program writes a result into. It draws its view
// (form/resultview.h) and keeps no state of its own about the result: the
// flow decides the text, whether it is current, stale or typed over, its
// fitted size and placement, its tooltip and description, and hands it here
// once per change. Its text is always the whole result: what the tooltip,
// assistive technology and a copy take. While it is not being edited it
// draws the fitted text itself; edited, Qt's own drawing shows it in the
// fitted font. The warning mark is drawn beside the field, outside it, by a
// small neighbour widget; hovering it shows the field's tooltip, and the
// keyboard focus shows it too when the field has notes.
class ResultField : public QLineEdit {
    Q_OBJECT

public:
    // `parent` holds the warning mark beside the field too: a field has one.
    explicit ResultField(QWidget *parent);
    ~ResultField() override;

    // Draws a new view: its text (unless it is the user's own typing), its
    // fitted font and its ink for the field's focus (again at each focus
    // change), the mark beside the field, its tooltip and accessible
    // description.
    void showView(const form::ResultView &view);
    const form::ResultView &view() const { return view_; }
    // How the field measures a text, for the flow's fitting.
    form::ResultMetrics metrics() const;
    // The mark beside the field (a child of the field's parent), shown
    // while the view has it.
    QWidget *warningMark() const;
    // Shows the tooltip as a hover does, at a point on the screen.
    void showToolTipAt(const QPoint &globalPos);

signals:
    // The field's size changed: its text is to be fitted again.
    void measureChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Inside the frame, as the style lays out a line edit's text.
    QRect contentsArea() const;
    // Where the ink may go: inside the frame, less the margin kept from it.
    QRect inkArea() const;
    bool editing() const;
    void placeWarningMark();
    void applyInk();
    void hideFocusToolTip();

    form::ResultView view_;
    QFont designFont_;
    QColor normalText_;
    WarningMarkBeside *mark_;
    bool focusToolTip_ = false;  // the tooltip the focus showed is up
};

}  // namespace voltrane::qt
