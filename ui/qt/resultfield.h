#pragma once

#include <QLineEdit>

namespace voltrane::qt {

// A field the program writes a result into. Its text is always the whole
// result: what the tooltip, assistive technology and a copy take. While it
// is not being edited it draws that text itself, at the largest size up to
// the design size that fits whole with its margins from the frame; a text
// too wide even at the smallest size shows its start and a cut mark. A
// result that no longer belongs to its group's inputs is drawn stale, in the
// disabled-text colour, and says so.
class ResultField : public QLineEdit {
    Q_OBJECT

public:
    explicit ResultField(QWidget *parent = nullptr);

    // Writes a result: fitted and described as the text changes.
    void showResult(const QString &result);
    void setStale(bool stale);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    void describe();
    // Where the ink may go: inside the frame, less the margin kept from it.
    QRect inkArea() const;
    bool editing() const;

    QFont designFont_;
    QString shown_;
    bool stale_ = false;
    QColor currentText_;
};

}  // namespace voltrane::qt
