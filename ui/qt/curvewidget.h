#pragma once

#include "form/ringcurve.h"

#include <QWidget>

namespace voltrane::qt {

// The picker's curve of L against the current: draws the layout the form
// layer makes of a RingCurve for the widget's size (layOutCurve), with
// QPainter in the palette's colours, and tells assistive technology the
// curve's text alternative as its description. It computes nothing itself.
class CurveWidget : public QWidget {
    Q_OBJECT

public:
    explicit CurveWidget(QWidget *parent = nullptr);

    void setCurve(form::RingCurve curve);
    const form::RingCurve &curve() const { return curve_; }
    // The layout as it is drawn at the widget's size and font now.
    form::CurveLayout layout() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    form::RingCurve curve_ = form::noCurve();
};

}  // namespace voltrane::qt
