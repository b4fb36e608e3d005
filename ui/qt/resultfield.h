#pragma once

#include "form/resultnotes.h"

#include <QLineEdit>

class QPainter;

namespace voltrane::qt {

// A field the program writes a result into. Its text is always the whole
// result: what the tooltip, assistive technology and a copy take. While it
// is not being edited it draws that text itself, at the largest size up to
// the design size that fits whole with its margins from the frame; a text
// too wide even at the smallest size shows its start and a cut mark. A
// result that no longer belongs to its group's inputs is drawn stale, in the
// disabled-text colour, and says so. A current result the design checks
// warn about carries the warning mark in its left part and is fitted in the
// room left; its tooltip and accessible description carry the checks' notes
// (form/resultnotes.h).
class ResultField : public QLineEdit {
    Q_OBJECT

public:
    explicit ResultField(QWidget *parent = nullptr);

    // Writes a result: fitted and described as the text changes.
    void showResult(const QString &result);
    void setStale(bool stale);
    void setNotes(const form::ResultNotes &notes);
    // Whether the warning mark is drawn: warned and current.
    bool showsWarningMark() const { return form::showsWarningMark(stale_, notes_); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    void describe();
    // Inside the frame, as the style lays out a line edit's text.
    QRect contentsArea() const;
    // Where the ink may go: inside the frame, less the margin kept from it
    // and the room of the warning mark while it is drawn.
    QRect inkArea() const;
    static int markRoom(int inkLeft);
    // The mark appeared or went: the room for the text changes.
    void markChanged();
    bool editing() const;
    void paintWarningMark(QPainter &painter) const;

    QFont designFont_;
    QString shown_;
    bool stale_ = false;
    form::ResultNotes notes_;
    QColor currentText_;
};

}  // namespace voltrane::qt
