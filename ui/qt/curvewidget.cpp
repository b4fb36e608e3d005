#include "ui/qt/curvewidget.h"

#include "ui/qt/lookandfeel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace voltrane::qt {

namespace {

QString qtText(const std::u32string &text) { return QString::fromStdU32String(text); }

// The curve as assistive technology sees it: a chart, named and described.
class CurveAccessible : public QAccessibleWidget {
public:
    explicit CurveAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Chart) {}
};

QAccessibleInterface *curveAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("voltrane::qt::CurveWidget") && object && object->isWidgetType())
        return new CurveAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The middle of a pixel, so that one-pixel lines are drawn crisp.
QPointF centreOf(const form::PixelPoint &p) { return QPointF(p.x + 0.5, p.y + 0.5); }

}  // namespace

CurveWidget::CurveWidget(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(curveAccessible), true);
    Q_UNUSED(factoryInstalled);
    setAccessibleDescription(qtText(curve_.textAlternative));
}

void CurveWidget::setCurve(form::RingCurve curve)
{
    curve_ = std::move(curve);
    setAccessibleDescription(qtText(curve_.textAlternative));
    update();
}

form::CurveLayout CurveWidget::layout() const
{
    const QFont base = font();
    const auto measure = [base](const std::u32string &text, int pixelSize) {
        QFont sized = base;
        sized.setPixelSize(pixelSize);
        return QFontMetrics(sized).horizontalAdvance(qtText(text));
    };
    return form::layOutCurve(curve_, form::Size{width(), height()}, kDesignDpi, measure, base.pixelSize(),
                             fontMetrics().height());
}

void CurveWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    painter.setFont(font());
    const int ascent = fontMetrics().ascent();
    const auto drawText = [&](const form::PlacedText &placed) {
        painter.drawText(QPoint(placed.at.x, placed.at.y + ascent), qtText(placed.text));
    };

    const form::CurveLayout laid = layout();
    const QPen textPen(colours.color(QPalette::Text), 0);
    painter.setPen(textPen);
    if (laid.emptyText) {
        // Its lines as the layout broke them to the area's width.
        for (const form::PlacedText &line : laid.emptyLines)
            drawText(line);
        return;
    }

    // The axes on the plot's left and bottom edges, with their ticks.
    const QRect plot = qtRect(laid.plot);
    painter.drawLine(centreOf({plot.left(), plot.top()}), centreOf({plot.left(), plot.bottom()}));
    painter.drawLine(centreOf({plot.left(), plot.bottom()}), centreOf({plot.right(), plot.bottom()}));
    for (const auto *ticks : {&laid.currentTicks, &laid.inductanceTicks}) {
        for (const form::PixelTick &tick : *ticks) {
            painter.drawLine(centreOf(tick.from), centreOf(tick.to));
            drawText(tick.label);
        }
    }
    drawText(laid.currentTitle);
    drawText(laid.inductanceTitle);

    // The wanted L as a dashed line with its label.
    painter.setPen(QPen(colours.color(QPalette::Text), 0, Qt::DashLine));
    painter.drawLine(centreOf(laid.wantedFrom), centreOf(laid.wantedTo));
    painter.setPen(textPen);
    drawText(laid.wantedLabel);

    // L against I.
    painter.setRenderHint(QPainter::Antialiasing);
    if (laid.line.size() > 1) {
        QPainterPath path(centreOf(laid.line.front()));
        for (std::size_t i = 1; i < laid.line.size(); ++i)
            path.lineTo(centreOf(laid.line[i]));
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }

    // The marked points: a dot on the curve, its label beside it.
    // The layout's radius includes the outline, half a pixel each side of
    // the disc's edge.
    const qreal radius = laid.markRadius - 0.5;
    for (const form::CurveLayout::Mark &mark : laid.marks) {
        painter.setPen(QPen(colours.color(QPalette::Base), 1));
        painter.setBrush(colours.color(QPalette::Text));
        painter.drawEllipse(centreOf(mark.at), radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(textPen);
        drawText(mark.label);
    }
}

}  // namespace voltrane::qt
