#include "form/ringcurve.h"

#include "calc/fieldnumber.h"
#include "form/words.h"

#include <algorithm>
#include <cmath>

namespace voltrane::form {

namespace {

// Digits of the figures the curve's labels and its text alternative give.
constexpr int kCurveDigits = 4;

std::u32string amperes(double value, char32_t sep)
{
    return trimmedNumber(value, kCurveDigits, sep) + kNoBreak + u("А");
}

std::u32string microhenries(double value, char32_t sep)
{
    return FormatSignificant(value, kCurveDigits, sep) + kNoBreak + u("мкГн");
}

std::u32string equals(const char *symbol) { return u(symbol) + kNoBreak + U"= "; }

// L at a current, in µH, on the ring as wound: its material's permeability
// left at the field N·I/l_e, or flat for a material without a bias fit.
double inductanceAt(const PickerRow &row, double current)
{
    const RingDesign &d = row.design;
    const double field = d.turns * current / d.path;
    return d.factor * d.turns * d.turns * permeabilityLeft(*row.ring->material, field) * 1e6;
}

}  // namespace

CurveAxis niceAxis(double high, const char *title, char32_t separator)
{
    CurveAxis axis;
    axis.title = u(title);
    if (!(high > 0) || !std::isfinite(high))
        high = 1;
    // The smallest step of 1, 2 or 5 times a power of ten that spans `high`
    // in at most six intervals.
    double decade = std::pow(10.0, std::floor(std::log10(high)) - 1);
    double step = 0;
    long intervals = 0;
    for (int tries = 0; tries < 12 && step == 0; ++tries, decade *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double candidate = factor * decade;
            const double ratio = high / candidate;
            // A ratio a hair above a whole number (from the decimal step) is that number.
            const long n = static_cast<long>(std::ceil(ratio - 1e-9 * ratio));
            if (n <= 6) {
                step = candidate;
                intervals = n < 1 ? 1 : n;
                break;
            }
        }
    }
    axis.low = 0;
    axis.high = step * static_cast<double>(intervals);
    for (long k = 0; k <= intervals; ++k) {
        const double value = step * static_cast<double>(k);
        axis.ticks.push_back(CurveTick{value, static_cast<double>(k) / static_cast<double>(intervals),
                                       value == 0 ? std::u32string(U"0") : trimmedNumber(value, 6, separator)});
    }
    return axis;
}

RingCurve noCurve()
{
    RingCurve curve;
    curve.emptyText = u("Выберите кольцо в списке: здесь будет график L от тока.");
    curve.textAlternative = curve.emptyText;
    return curve;
}

RingCurve ringCurve(const PickerRow &row, const PickerRequest &request)
{
    RingCurve curve;
    const char32_t sep = request.separator;
    const RingDesign &d = row.design;
    const std::u32string name = u(row.ring->partNumber) + u(" (") + u(row.ring->material->name) + U')';
    if (d.problem == RingProblem::NoBareDimensions || !(d.turns > 0) || !(d.path > 0) || !(d.factor > 0)) {
        curve.emptyText = u("Для ") + name + u(" график не построить: ") + u(problemWords(d.problem)) + U'.';
        curve.textAlternative = curve.emptyText;
        return curve;
    }
    curve.empty = false;
    const bool powder = isPowder(row.ring->material->kind);
    const double span = kCurveCurrentSpan * request.current;
    const double atZero = inductanceAt(row, 0);
    const double wanted = request.inductance * 1e6;

    // The points in amperes and microhenries first.
    struct Point {
        double current, inductance;
    };
    std::vector<Point> points;
    std::optional<double> limit;
    if (powder) {
        for (int k = 0; k < kCurvePoints; ++k) {
            const double i = span * k / (kCurvePoints - 1);
            points.push_back({i, inductanceAt(row, i)});
        }
    } else {
        points.push_back({0, atZero});
        if (d.limitCurrent > 0 && d.limitCurrent <= span) {
            limit = d.limitCurrent;
            points.push_back({d.limitCurrent, atZero});
        } else {
            points.push_back({span, atZero});
        }
    }
    double highest = std::max(wanted, atZero);
    for (const Point &p : points)
        highest = std::max(highest, p.inductance);
    curve.current = niceAxis(span, "I, А", sep);
    curve.inductance = niceAxis(highest * 1.05, "L, мкГн", sep);
    const auto unit = [&curve](double current, double inductance) {
        return UnitPoint{current / curve.current.high, inductance / curve.inductance.high};
    };
    for (const Point &p : points)
        curve.line.push_back(unit(p.current, p.inductance));
    curve.wantedY = wanted / curve.inductance.high;
    curve.wantedLabel = equals("L") + trimmedNumber(wanted, 6, sep) + kNoBreak + u("мкГн");

    const auto mark = [&](double current, double inductance, std::u32string label) {
        return CurveMark{current, inductance, unit(current, inductance), std::move(label)};
    };
    const double atCurrent = powder ? inductanceAt(row, request.current) : atZero;
    curve.design = mark(request.current, atCurrent, equals("I") + amperes(request.current, sep));
    if (request.carried && request.carried->iout > 0 && request.carried->iout <= span)
        curve.output = mark(request.carried->iout, powder ? inductanceAt(row, request.carried->iout) : atZero,
                            equals("Iout") + amperes(request.carried->iout, sep));
    if (limit)
        curve.limit = mark(*limit, atZero, u("80 % Bsat: ") + amperes(*limit, sep));

    // The same in words.
    const auto turns = static_cast<std::size_t>(std::llround(d.turns));
    std::u32string text = u("График L от тока для ") + name + u(", ") + u(std::to_string(turns).c_str()) + U' ' +
                          u(pluralOf(turns, "виток", "витка", "витков")) + u(": ");
    if (powder) {
        text += microhenries(atZero, sep) + u(" без тока, ") + microhenries(atCurrent, sep) + u(" при ") +
                equals("I") + amperes(request.current, sep);
        if (curve.output)
            text += u(", ") + microhenries(curve.output->inductance, sep) + u(" при ") + equals("Iout") +
                    amperes(curve.output->current, sep);
        text += u(", ") + microhenries(points.back().inductance, sep) + u(" при 1,5·I") + kNoBreak + U"= " +
                amperes(span, sep);
        text += u("; при I осталось ") + FormatSignificant(d.permeabilityLeft * 100, 3, sep) + kNoBreak +
                u("% проницаемости.");
    } else {
        text += microhenries(atZero, sep);
        if (limit)
            text += u(" до ") + amperes(*limit, sep) + u(", где B достигает 80 % Bsat при 100 °C (") +
                    FormatSignificant(d.fluxLimit, 3, sep) + kNoBreak + u("Тл); дальше сердечник насыщается");
        else
            text += u(" во всём диапазоне до 1,5·I") + kNoBreak + U"= " + amperes(span, sep) +
                    u(" (80 % Bsat при 100 °C — при ") + amperes(d.limitCurrent, sep) + U')';
        text += u("; I") + kNoBreak + U"= " + amperes(request.current, sep);
        if (curve.output)
            text += u(", Iout") + kNoBreak + U"= " + amperes(curve.output->current, sep);
        text += U'.';
    }
    text += u(" Нужная L") + kNoBreak + U"= " + trimmedNumber(wanted, 6, sep) + kNoBreak + u("мкГн.");
    curve.textAlternative = std::move(text);
    return curve;
}

std::u32string pickerDetails(const PickerRow *row, const RingCurve &curve, const PickerRequest &request)
{
    if (!row)
        return curve.textAlternative;
    const Ring &ring = *row->ring;
    const auto text = [row](PickerColumn column) { return row->cell(column).text; };
    std::u32string said = u(ring.partNumber) + U" — " + u(ring.material->name) + u(", ") + u(ring.maker) + u(", ") +
                          text(PickerColumn::Size) + kNoBreak + u("мм.\n");
    said += row->works ? u("Подходит.") : u("Не подходит: ") + u(problemWords(row->design.problem)) + U'.';
    if (row->design.problem != RingProblem::NoBareDimensions) {
        said += u("\nПотери: в меди ") + text(PickerColumn::CopperLoss) + kNoBreak + u("Вт, в сердечнике ");
        said += row->design.hasCoreLoss ? text(PickerColumn::CoreLoss) + kNoBreak + u("мВт")
                : request.carried       ? u("нет данных для этой частоты")
                                        : u("не считаются без расчета преобразователя");
        said += u("; нагрев ΔT ") + text(PickerColumn::TemperatureRise) + kNoBreak + u("K.");
    }
    return said + U'\n' + curve.textAlternative;
}

CurveLayout layOutCurve(const RingCurve &curve, Size area, int dpi, const MeasureText &measure, int pixelSize,
                        int lineHeight)
{
    CurveLayout layout;
    const int pad = scaled(4, dpi);
    const int tick = scaled(4, dpi);
    const auto width = [&](const std::u32string &text) { return measure(text, pixelSize); };
    const auto clamp = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    if (curve.empty) {
        const int w = width(curve.emptyText);
        layout.emptyText = PlacedText{curve.emptyText, {clamp((area.width - w) / 2, 0, std::max(0, area.width - w)),
                                                        clamp((area.height - lineHeight) / 2, 0, area.height)}};
        layout.plot = Rect{0, 0, 0, 0};
        return layout;
    }
    int labelsWide = 0;
    for (const CurveTick &t : curve.inductance.ticks)
        labelsWide = std::max(labelsWide, width(t.label));
    const int lastLabel = curve.current.ticks.empty() ? 0 : width(curve.current.ticks.back().label);
    const int left = pad + labelsWide + pad + tick;
    const int top = lineHeight + pad;
    const int right = area.width - pad - (lastLabel + 1) / 2;
    const int bottom = area.height - (tick + 2 * lineHeight + pad);
    layout.plot = Rect{left, top, std::max(1, right - left), std::max(1, bottom - top)};
    const Rect &plot = layout.plot;
    const auto at = [&plot](UnitPoint p) {
        return PixelPoint{plot.left + static_cast<int>(std::lround(p.x * (plot.width - 1))),
                          plot.top + plot.height - 1 - static_cast<int>(std::lround(p.y * (plot.height - 1)))};
    };

    for (const CurveTick &t : curve.current.ticks) {
        const PixelPoint base = at({t.position, 0});
        const int w = width(t.label);
        layout.currentTicks.push_back(
            PixelTick{{base.x, plot.bottom()}, {base.x, plot.bottom() + tick},
                      PlacedText{t.label, {clamp(base.x - w / 2, 0, std::max(0, area.width - w)), plot.bottom() + tick}}});
    }
    for (const CurveTick &t : curve.inductance.ticks) {
        const PixelPoint base = at({0, t.position});
        const int w = width(t.label);
        layout.inductanceTicks.push_back(PixelTick{
            {plot.left - tick, base.y}, {plot.left, base.y},
            PlacedText{t.label, {std::max(0, plot.left - tick - pad - w + pad / 2),
                                 clamp(base.y - lineHeight / 2, 0, std::max(0, area.height - lineHeight))}}});
    }
    layout.inductanceTitle = PlacedText{curve.inductance.title, {pad, 0}};
    const int titleWidth = width(curve.current.title);
    layout.currentTitle = PlacedText{
        curve.current.title,
        {clamp(plot.left + (plot.width - titleWidth) / 2, 0, std::max(0, area.width - titleWidth)),
         plot.bottom() + tick + lineHeight}};

    for (const UnitPoint &p : curve.line)
        layout.line.push_back(at(p));
    const PixelPoint wantedLeft = at({0, curve.wantedY});
    layout.wantedFrom = wantedLeft;
    layout.wantedTo = PixelPoint{plot.right() - 1, wantedLeft.y};
    const int wantedWidth = width(curve.wantedLabel);
    layout.wantedLabel = PlacedText{
        curve.wantedLabel,
        {clamp(plot.right() - wantedWidth - pad, plot.left, std::max(plot.left, area.width - wantedWidth)),
         clamp(wantedLeft.y - lineHeight - 1, 0, std::max(0, area.height - lineHeight))}};

    // The marks' labels below their points, moved down a line while one
    // would cover another label placed before it.
    std::vector<Rect> taken{Rect{layout.wantedLabel.at.x, layout.wantedLabel.at.y, wantedWidth, lineHeight}};
    const auto overlaps = [](const Rect &a, const Rect &b) {
        return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
    };
    const auto place = [&](const CurveMark &m) {
        CurveLayout::Mark placed;
        placed.at = at(m.at);
        const int w = width(m.label);
        int x = placed.at.x + pad;
        if (x + w > plot.right())
            x = placed.at.x - pad - w;
        x = clamp(x, 0, std::max(0, area.width - w));
        const int lowest = std::max(plot.top, plot.bottom() - lineHeight);
        int y = clamp(placed.at.y + pad, plot.top, lowest);
        for (int tries = 0; tries < 4; ++tries) {
            const Rect box{x, y, w, lineHeight};
            if (std::none_of(taken.begin(), taken.end(), [&](const Rect &r) { return overlaps(box, r); }))
                break;
            y = y + lineHeight > lowest ? std::max(plot.top, y - 2 * lineHeight) : y + lineHeight;
        }
        taken.push_back(Rect{x, y, w, lineHeight});
        placed.label = PlacedText{m.label, {x, y}};
        layout.marks.push_back(std::move(placed));
    };
    place(curve.design);
    if (curve.output)
        place(*curve.output);
    if (curve.limit)
        place(*curve.limit);
    return layout;
}

}  // namespace voltrane::form
