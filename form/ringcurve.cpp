#include "form/ringcurve.h"

#include "calc/fieldnumber.h"
#include "form/words.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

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

// The span's end in words, in the locale's numbers: «1,5·I».
std::u32string spanEnd(char32_t sep) { return trimmedNumber(kCurveCurrentSpan, 6, sep) + U"·I"; }

// L at a current, in µH, on the ring as wound: its material's permeability
// left at the field N·I/l_e, or flat for a material without a bias fit.
double inductanceAt(const PickerRow &row, double current)
{
    const RingDesign &d = row.design;
    const double field = d.turns * current / d.path;
    return d.factor * d.turns * d.turns * permeabilityLeft(*row.ring->material, field) * 1e6;
}

}  // namespace

namespace {

// The smallest step of 1, 2 or 5 times a power of ten that spans `high` in
// at most six intervals, and their count; none for a high no double's axis
// holds: below the smallest normal double (its decade would be zero), not
// finite, or whose last tick would be past the largest double.
struct NiceSteps {
    double step;
    long intervals;
};

std::optional<NiceSteps> niceSteps(double high)
{
    if (!(high >= DBL_MIN) || !std::isfinite(high))
        return std::nullopt;
    double decade = std::pow(10.0, std::floor(std::log10(high)) - 1);
    for (int tries = 0; tries < 12; ++tries, decade *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double candidate = factor * decade;
            const double ratio = high / candidate;
            if (!(candidate > 0) || !std::isfinite(ratio))
                return std::nullopt;
            // A ratio a hair above a whole number (from the decimal step) is that number.
            const long n = static_cast<long>(std::ceil(ratio - 1e-9 * ratio));
            if (n <= 6) {
                const NiceSteps found{candidate, n < 1 ? 1 : n};
                if (!std::isfinite(found.step * static_cast<double>(found.intervals)))
                    return std::nullopt;
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

CurveAxis niceAxis(double high, const char *title, char32_t separator)
{
    CurveAxis axis;
    axis.title = u(title);
    // A high no axis holds gets the axis of 1.
    const NiceSteps steps = niceSteps(high).value_or(*niceSteps(1));
    axis.low = 0;
    axis.high = steps.step * static_cast<double>(steps.intervals);
    for (long k = 0; k <= steps.intervals; ++k) {
        const double value = steps.step * static_cast<double>(k);
        axis.ticks.push_back(CurveTick{value, static_cast<double>(k) / static_cast<double>(steps.intervals),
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
    const double atCurrent = powder ? inductanceAt(row, request.current) : atZero;
    const bool hasOutput = request.carried && request.carried->iout > 0 && request.carried->iout <= span;
    const double atOutput = !hasOutput ? 0 : powder ? inductanceAt(row, request.carried->iout) : atZero;
    double highest = std::max(wanted, atZero);
    for (const Point &p : points)
        highest = std::max(highest, p.inductance);
    // The axis holds the whole curve unless it starts more than
    // kCurveTopShare times above the highest of the wanted L and the marks'
    // (a powder wound with far more turns than its permeability left at I
    // can use): then it ends there, and the curve enters from the top.
    highest = std::min(highest, kCurveTopShare * std::max({wanted, atCurrent, atOutput}));
    const double top = highest * 1.05;
    // An I or an L that no double's axis holds (a current near the smallest
    // double, an L near the largest): no curve, and the words say why.
    if (!niceSteps(span) || !niceSteps(top)) {
        curve = RingCurve{};
        curve.emptyText = u("Для ") + name + u(" график не построить: I или L не отложить на осях графика.");
        curve.textAlternative = curve.emptyText;
        return curve;
    }
    curve.current = niceAxis(span, "I, А", sep);
    curve.inductance = niceAxis(top, "L, мкГн", sep);
    const auto unit = [&curve](double current, double inductance) {
        return UnitPoint{current / curve.current.high, inductance / curve.inductance.high};
    };
    // L falls with the current: only a start can be above the axis. Where
    // the curve crosses the top is found by halving the step it crosses in.
    const double axisTop = curve.inductance.high;
    std::size_t first = 0;
    while (first < points.size() && points[first].inductance > axisTop)
        ++first;
    if (first > 0 && first < points.size()) {
        double low = points[first - 1].current, high = points[first].current;
        for (int halving = 0; halving < 60; ++halving) {
            const double middle = (low + high) / 2;
            (inductanceAt(row, middle) > axisTop ? low : high) = middle;
        }
        curve.line.push_back(unit(high, axisTop));
    }
    for (std::size_t k = first; k < points.size(); ++k)
        curve.line.push_back(unit(points[k].current, points[k].inductance));
    curve.wantedY = wanted / curve.inductance.high;
    curve.wantedLabel = equals("L") + trimmedNumber(wanted, 6, sep) + kNoBreak + u("мкГн");

    const auto mark = [&](double current, double inductance, std::u32string label) {
        return CurveMark{current, inductance, unit(current, inductance), std::move(label)};
    };
    curve.design = mark(request.current, atCurrent, equals("I") + amperes(request.current, sep));
    if (hasOutput)
        curve.output = mark(request.carried->iout, atOutput, equals("Iout") + amperes(request.carried->iout, sep));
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
        text += u(", ") + microhenries(points.back().inductance, sep) + u(" при ") + spanEnd(sep) + kNoBreak + U"= " +
                amperes(span, sep);
        text += u("; при I осталось ") + FormatSignificant(d.permeabilityLeft * 100, 3, sep) + kNoBreak +
                u("% проницаемости.");
    } else {
        text += microhenries(atZero, sep);
        if (limit) {
            text += u(" до ") + amperes(*limit, sep) + u(", где B достигает 80 % Bsat при 100 °C (") +
                    FormatSignificant(d.fluxLimit, 3, sep) + kNoBreak + u("Тл); дальше сердечник насыщается");
        } else {
            text += u(" во всём диапазоне до ") + spanEnd(sep) + kNoBreak + U"= " + amperes(span, sep);
            // No limit current where B is too small for a double.
            if (std::isfinite(d.limitCurrent) && d.limitCurrent > 0)
                text += u(" (80 % Bsat при 100 °C — при ") + amperes(d.limitCurrent, sep) + U')';
        }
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

std::vector<std::u32string> wrappedLines(const std::u32string &text, int width, const MeasureText &measure,
                                         int pixelSize)
{
    const auto fits = [&](const std::u32string &t) { return measure(t, pixelSize) <= width; };
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // One paragraph at a time: a line break in the text is kept.
        const std::size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string line;
        bool any = false;
        std::size_t at = start;
        while (at < end) {
            const std::size_t space = std::min(text.find(U' ', at), end);
            const std::u32string word = text.substr(at, space - at);
            at = space + 1;
            if (word.empty())
                continue;
            any = true;
            const std::u32string joined = line.empty() ? word : line + U' ' + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.empty())
                lines.push_back(std::move(line));
            line.clear();
            if (fits(word)) {
                line = word;
                continue;
            }
            for (char32_t c : word) {
                if (!line.empty() && !fits(line + c))
                    lines.push_back(std::move(line)), line.clear();
                line += c;
            }
        }
        if (!line.empty() || !any)
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool segmentCrosses(PixelPoint a, PixelPoint b, const Rect &box)
{
    // Liang–Barsky: the part of the segment within each of the box's four
    // half-planes, narrowed to what lies within all of them.
    const double ax = a.x, ay = a.y, dx = b.x - a.x, dy = b.y - a.y;
    double enter = 0, leave = 1;
    const auto within = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > leave)
                return false;
            enter = std::max(enter, r);
        } else {
            if (r < enter)
                return false;
            leave = std::min(leave, r);
        }
        return true;
    };
    const double left = box.left, top = box.top, right = box.right() - 1, bottom = box.bottom() - 1;
    return box.width > 0 && box.height > 0 && within(-dx, ax - left) && within(dx, right - ax) &&
           within(-dy, ay - top) && within(dy, bottom - ay);
}

namespace {

bool boxesOverlap(const Rect &a, const Rect &b)
{
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// The distance from a point to a box (0 inside it).
double distanceTo(PixelPoint p, const Rect &box)
{
    const double dx = std::max({0, box.left - p.x, p.x - (box.right() - 1)});
    const double dy = std::max({0, box.top - p.y, p.y - (box.bottom() - 1)});
    return std::hypot(dx, dy);
}

// Where the labels inside the plot may go and what they must keep clear of:
// the marks' dots, the curve and the wanted L's line. A place's cost is its
// distance from where the label belongs plus a weight for each thing it
// covers, far above any distance for a dot or the curve; covering another
// label weighs more than anything else.
class LabelPlacer {
public:
    LabelPlacer(const Rect &region, const Size &area, const std::vector<PixelPoint> &curve, PixelPoint wantedFrom,
                PixelPoint wantedTo, int radius)
        : region_(region), area_(area), curve_(curve), wantedFrom_(wantedFrom), wantedTo_(wantedTo), radius_(radius)
    {
    }

    void addDot(PixelPoint at) { dots_.push_back(at); }
    // A text placed before the labels (an axis's title) that none may cover.
    void addFixed(const Rect &box) { fixed_.push_back(box); }

    // The box moved into the region (into the area where the region is too small).
    Rect inside(Rect box) const
    {
        const auto into = [](int start, int length, int low, int span) {
            return length <= span ? std::max(low, std::min(start, low + span - length)) : low;
        };
        const bool fits = box.width <= region_.width && box.height <= region_.height;
        const Rect &room = fits ? region_ : Rect{0, 0, area_.width, area_.height};
        box.left = into(box.left, box.width, room.left, room.width);
        box.top = into(box.top, box.height, room.top, room.height);
        return box;
    }

    // What a box covers of the dots, the curve and the wanted L's line, as a
    // cost. `wantedWeight`: the cost of covering the wanted L's line.
    double covered(const Rect &box, double wantedWeight) const
    {
        double cost = 0;
        for (const Rect &text : fixed_)
            cost += boxesOverlap(box, text) ? kLabelWeight : 0;
        for (const PixelPoint &dot : dots_)
            cost += distanceTo(dot, box) <= radius_ ? kDotWeight : 0;
        // The curve is drawn two pixels wide.
        const Rect wide{box.left - 1, box.top - 1, box.width + 2, box.height + 2};
        for (std::size_t i = 1; i < curve_.size(); ++i) {
            if (segmentCrosses(curve_[i - 1], curve_[i], wide)) {
                cost += kCurveWeight;
                break;
            }
        }
        if (segmentCrosses(wantedFrom_, wantedTo_, box))
            cost += wantedWeight;
        return cost;
    }

    static constexpr double kLabelWeight = 1e9;
    static constexpr double kDotWeight = 1e7;
    static constexpr double kCurveWeight = 1e5;

private:
    Rect region_;
    Size area_;
    const std::vector<PixelPoint> &curve_;
    PixelPoint wantedFrom_, wantedTo_;
    int radius_;
    std::vector<PixelPoint> dots_;
    std::vector<Rect> fixed_;
};

// A place a label may take, with its cost apart from the other labels.
struct LabelPlace {
    Rect box;
    double cost;
    // The shortest way from what the label names (a dot, its line) to the box.
    PixelPoint from, to;
};

// The point of a box nearest to a point.
PixelPoint nearestOf(const Rect &box, PixelPoint p)
{
    return PixelPoint{std::max(box.left, std::min(p.x, box.right() - 1)),
                      std::max(box.top, std::min(p.y, box.bottom() - 1))};
}

// One place per label, from each label's places: the labels are placed one
// after another, each at its cheapest place given those before it, in every
// order of the labels; the order whose places cost least in all wins (the
// first such order on a tie). Labels keep `apart` pixels between them; a
// label between another and what that one names costs `between`.
std::vector<Rect> choosePlaces(const std::vector<std::vector<LabelPlace>> &places, int apart, double between)
{
    const auto grown = [apart](const Rect &r) {
        return Rect{r.left - apart, r.top - apart, r.width + 2 * apart, r.height + 2 * apart};
    };
    const auto blocks = [](const LabelPlace &a, const LabelPlace &b) {
        return segmentCrosses(a.from, a.to, b.box) || segmentCrosses(b.from, b.to, a.box);
    };
    std::vector<std::size_t> order(places.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<const LabelPlace *> best(places.size()), chosen(places.size());
    double bestCost = 0;
    bool any = false;
    do {
        double total = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            double cheapest = 0;
            const LabelPlace *pick = nullptr;
            for (const LabelPlace &option : places[order[k]]) {
                double cost = option.cost;
                for (std::size_t j = 0; j < k; ++j) {
                    const LabelPlace &placed = *chosen[order[j]];
                    cost += boxesOverlap(option.box, grown(placed.box)) ? LabelPlacer::kLabelWeight : 0;
                    cost += blocks(option, placed) ? between : 0;
                }
                if (!pick || cost < cheapest)
                    cheapest = cost, pick = &option;
            }
            chosen[order[k]] = pick;
            total += cheapest;
        }
        if (!any || total < bestCost)
            bestCost = total, best = chosen, any = true;
    } while (std::next_permutation(order.begin(), order.end()));
    std::vector<Rect> boxes;
    for (const LabelPlace *place : best)
        boxes.push_back(place ? place->box : Rect{});
    return boxes;
}

}  // namespace

CurveLayout layOutCurve(const RingCurve &curve, Size area, int dpi, const MeasureText &measure, int pixelSize,
                        int lineHeight)
{
    CurveLayout layout;
    const int pad = scaled(4, dpi);
    const int tick = scaled(4, dpi);
    const int gap = std::max(1, scaled(2, dpi));
    layout.markRadius = scaled(4, dpi);
    const auto width = [&](const std::u32string &text) { return measure(text, pixelSize); };
    const auto clamp = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    if (curve.empty) {
        const std::vector<std::u32string> lines =
            wrappedLines(curve.emptyText, std::max(1, area.width - 2 * pad), measure, pixelSize);
        const int block = static_cast<int>(lines.size()) * lineHeight;
        const int top = std::max(0, (area.height - block) / 2);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int w = width(lines[i]);
            layout.emptyLines.push_back(
                PlacedText{lines[i], {std::max(0, (area.width - w) / 2), top + static_cast<int>(i) * lineHeight}});
        }
        const int w = width(curve.emptyText);
        layout.emptyText =
            PlacedText{curve.emptyText, {clamp((area.width - w) / 2, 0, std::max(0, area.width - w)), top}};
        layout.plot = Rect{0, 0, 0, 0};
        return layout;
    }
    int labelsWide = 0;
    for (const CurveTick &t : curve.inductance.ticks)
        labelsWide = std::max(labelsWide, width(t.label));
    const int lastLabel = curve.current.ticks.empty() ? 0 : width(curve.current.ticks.back().label);
    const int left = pad + labelsWide + pad + tick;
    // The top tick label, centred on the plot's top, clear of the L axis's title.
    const int top = lineHeight + gap + (lineHeight + 1) / 2;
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

    // The labels right of the L axis and above the I axis, clear of both by
    // a pixel, up to the area's top and right edges; clear of the L axis's
    // title, which may reach past the axis.
    const Rect region{plot.left + 2, 0, std::max(0, area.width - plot.left - 2),
                      std::max(0, plot.top + plot.height - 2)};
    LabelPlacer placer(region, area, layout.line, layout.wantedFrom, layout.wantedTo, layout.markRadius);
    placer.addFixed(Rect{layout.inductanceTitle.at.x - gap, layout.inductanceTitle.at.y,
                         width(curve.inductance.title) + 2 * gap, lineHeight + gap});
    std::vector<const CurveMark *> marks{&curve.design};
    if (curve.output)
        marks.push_back(&*curve.output);
    if (curve.limit)
        marks.push_back(&*curve.limit);
    for (const CurveMark *m : marks) {
        layout.marks.push_back(CurveLayout::Mark{at(m->at), PlacedText{m->label, {}}});
        placer.addDot(layout.marks.back().at);
    }
    // A distance's cost grows faster than the distance: one label far off
    // costs more than two a little further than they might be.
    const auto away = [lineHeight](double pixels) { return pixels + pixels * pixels / (0.5 * lineHeight); };
    const int step = std::max(1, lineHeight / 4);
    const int reach = 3 * lineHeight;  // the farthest a label is looked for from its place
    std::vector<std::vector<LabelPlace>> places;

    // Each mark's label at a side or corner of its dot, or further out in
    // that direction: below and to the right first. Covering the wanted L's
    // line costs as much as two and a half lines' distance.
    const double markOnWanted = 2.5 * lineHeight;
    for (const CurveLayout::Mark &mark : layout.marks) {
        const int w = width(mark.label.text), h = lineHeight;
        const PixelPoint p = mark.at;
        const int side = layout.markRadius + gap;
        const int corner = static_cast<int>(std::ceil(side * 0.71));
        static constexpr int kDirections[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        std::vector<LabelPlace> options;
        for (int d = 0; d < 8; ++d) {
            const int ux = kDirections[d][0], uy = kDirections[d][1];
            const int near = ux != 0 && uy != 0 ? corner : side;
            for (int out = 0; out * step <= reach; ++out) {
                const int offset = near + out * step;
                const int x = ux > 0 ? p.x + offset : ux < 0 ? p.x - offset - w : p.x - w / 2;
                const int y = uy > 0 ? p.y + offset : uy < 0 ? p.y - offset - h : p.y - h / 2;
                const Rect box = placer.inside(Rect{x, y, w, h});
                options.push_back(
                    LabelPlace{box,
                               placer.covered(box, markOnWanted) +
                                   away(std::max(0.0, distanceTo(p, box) - layout.markRadius)) + 0.01 * d,
                               p, nearestOf(box, p)});
            }
        }
        places.push_back(std::move(options));
    }

    // The wanted L's label just above or below its line, the right end
    // first, then along it to the left (a pixel along costing a hundredth
    // of one away from it), then further off it, where a distance costs
    // half a mark's: the line runs the plot's width, its label is its own
    // anywhere along it, a mark's only beside its dot.
    {
        const int w = width(curve.wantedLabel), h = lineHeight;
        const int lineY = layout.wantedFrom.y;
        const int rightmost = layout.wantedTo.x + 1 - w;  // ending where the line ends
        const int along = std::max(1, w / 8);
        std::vector<LabelPlace> options;
        for (int out = 0; out * step <= 2 * lineHeight; ++out) {
            for (int x = rightmost, n = 0; n == 0 || x >= region.left; x -= along, ++n) {
                for (int below = 0; below < 2; ++below) {
                    const int y = below ? lineY + gap + out * step : lineY - gap - h + 1 - out * step;
                    const Rect box = placer.inside(Rect{x, y, w, h});
                    const PixelPoint onLine{box.left + box.width / 2, lineY};
                    const double cost = placer.covered(box, LabelPlacer::kCurveWeight) + 0.5 * away(out * step) +
                                        0.01 * (rightmost - box.left) + 0.1 * below;
                    options.push_back(LabelPlace{box, cost, onLine, nearestOf(box, onLine)});
                }
            }
        }
        places.push_back(std::move(options));
    }

    const std::vector<Rect> chosen = choosePlaces(places, gap, 2.0 * lineHeight);
    for (std::size_t i = 0; i < layout.marks.size(); ++i)
        layout.marks[i].label.at = PixelPoint{chosen[i].left, chosen[i].top};
    layout.wantedLabel = PlacedText{curve.wantedLabel, {chosen.back().left, chosen.back().top}};
    return layout;
}

}  // namespace voltrane::form
