/*
 * Judges every ring of the catalogue against one request for inductance and current, ranks the
 * results once in the constructor, then serves filtered and sorted views of them. The judged rows
 * and their folded names lie in parallel vectors in ranked order; a view is a list of indices into
 * them, which reform() rebuilds after a change of filter, kind, sort or show-all. The selection is
 * held as a ring pointer rather than a position, so it survives a rebuild while its ring is still
 * shown. The free functions word rows, problems and sort state for the interface and turn a ring
 * into input texts.
 */
#include "form/picker.h"

#include "form/words.h"

#include "calc/fieldnumber.h"
#include "calc/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace voltrane::form {

namespace {

// What a cell without a figure shows.
constexpr char kNoFigure[] = "—";
// Stands in for a core loss the design does not have, so that it reads differently from a figure
// that is zero or was not computed.
constexpr char kNoData[] = "нет данных";

// A table text with the locale's separator («39.88» → «39,88»).
std::u32string withSeparator(const char *tableText, char32_t separator)
{
    std::u32string text = u(tableText);
    std::replace(text.begin(), text.end(), U'.', separator);
    return text;
}

std::u32string count(std::size_t n) { return u(std::to_string(n).c_str()); }

// A character as the filter compares it: lower case (ASCII, Latin-1,
// Cyrillic, Greek), the micro sign and Greek mu as «u», the florin as «f».
char32_t folded(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    // Has to come before the Greek range below: capital mu lies inside that range and would
    // otherwise fold to the Greek small letter instead of «u».
    if (c == U'\u00B5' || c == U'\u03BC' || c == U'\u039C')
        return U'u';
    if (c == U'\u0192' || c == U'\u0191')
        return U'f';
    // The multiplication sign sits among the Latin-1 capitals; adding 0x20 would turn it into the
    // division sign.
    if ((c >= U'\u00C0' && c <= U'\u00DE') && c != U'\u00D7')
        return c + 0x20;
    if (c >= U'\u0410' && c <= U'\u042F')
        return c + 0x20;
    // This block's small letters are 0x50 away, not 0x20: «Ё» U+0401 becomes «ё» U+0451. It is not
    // merged with «е», so a filter has to spell it as the name does.
    if (c >= U'\u0400' && c <= U'\u040F')
        return c + 0x50;
    if (c >= U'\u0391' && c <= U'\u03A9' && c != U'\u03A2')
        return c + 0x20;
    return c;
}

// Folds one character to one character, so the length stays the same. Names and filter must both
// pass through here before they are compared.
std::u32string foldedText(std::u32string_view text)
{
    std::u32string out(text);
    for (char32_t &c : out)
        c = folded(c);
    return out;
}

// Expects both arguments already folded; it compares code points exactly.
bool contains(const std::u32string &folded, const std::u32string &foldedFilter)
{
    return folded.find(foldedFilter) != std::u32string::npos;
}

// The three parameters share one type, so swapped arguments would still compile; the order is part
// number, material, maker.
FilterNames filterNames(const std::u32string &partNumber, const std::u32string &material, const std::u32string &maker)
{
    return {foldedText(partNumber), foldedText(material), foldedText(maker)};
}

// The filter's one rule: a folded filter matches a ring whose part number,
// material or maker contains it; an empty one every ring.
bool namesMatch(const FilterNames &names, const std::u32string &foldedFilter)
{
    // Each name is searched on its own, so a filter cannot match across the end of one name and
    // the start of another.
    return foldedFilter.empty() || contains(names.partNumber, foldedFilter) ||
           contains(names.material, foldedFilter) || contains(names.maker, foldedFilter);
}

double totalLoss(const RingDesign &design)
{
    return design.copperLoss + (design.hasCoreLoss ? design.coreLoss : 0);
}

// What the default ranking compares, worked out once per ring.
struct RankKey {
    bool works;
    double volume;
    double loss;
    const char *partNumber;
};

// The default ranking: the rings that work first; then the smallest bare
// volume, the lower total loss (a missing core loss counts as zero), the
// part number.
bool rankedBefore(const RankKey &a, const RankKey &b)
{
    // A ring that works at volume 620 precedes one that does not at 300; between two that work,
    // 500 precedes 620 whatever their losses. The order is a valid one for sorting only while
    // volume and loss are not NaN.
    if (a.works != b.works)
        return a.works;
    if (a.volume != b.volume)
        return a.volume < b.volume;
    if (a.loss != b.loss)
        return a.loss < b.loss;
    return std::strcmp(a.partNumber, b.partNumber) < 0;
}

// The columns' headers, converted once.
const std::array<std::u32string, kPickerColumnCount> &headers()
{
    // Built on the first call and kept. Slots are chosen by the column's id, so the table may list
    // its rows in any order; the colon is included because the accessible text joins header and
    // cell directly.
    static const std::array<std::u32string, kPickerColumnCount> converted = [] {
        std::array<std::u32string, kPickerColumnCount> out;
        for (const PickerColumnRow &column : pickerColumns())
            out[static_cast<std::size_t>(column.id)] = fromUtf8(column.header) + U": ";
        return out;
    }();
    return converted;
}

// Leaves the cell without a key. A column in which no row has a key is sorted by its text in
// reform().
PickerCell textCell(std::u32string text) { return PickerCell{std::move(text), false, 0}; }

PickerCell noFigure() { return textCell(u(kNoFigure)); }

// A figure shown with `digits` significant digits (a count: whole), keyed by
// the value; «—» where it was not computed (zero, or not finite).
PickerCell figureCell(double value, int digits, char32_t sep, const char *prefix = "")
{
    // The finiteness test is needed beside the comparison because NaN <= 0 is false.
    if (!std::isfinite(value) || value <= 0)
        return noFigure();
    // The key is the value before rounding and without the prefix, so two cells that show the same
    // text can still sort apart.
    return PickerCell{u(prefix) + FormatSignificant(value, digits, sep), true, value};
}

PickerCell wholeCell(double value)
{
    // Also keeps negative values away from the conversion to an unsigned count below.
    if (!std::isfinite(value) || value <= 0)
        return noFigure();
    return PickerCell{count(static_cast<std::size_t>(std::llround(value))), true, value};
}

// The ring's names as UTF-32: its maker, part number and material.
struct Names {
    std::u32string maker, partNumber, material;
};

// Needs row.ring and row.design set beforehand. The size cell shows three dimensions but is keyed
// by the volume, so sorting by size orders the rings by volume.
void fillCells(PickerRow &row, const Names &names, char32_t sep)
{
    const Ring &ring = *row.ring;
    const RingDesign &d = row.design;
    const auto set = [&row](PickerColumn column, PickerCell cell) {
        row.cells[static_cast<std::size_t>(column)] = std::move(cell);
    };
    using C = PickerColumn;
    set(C::Maker, textCell(names.maker));
    set(C::PartNumber, textCell(names.partNumber));
    set(C::Material, textCell(names.material));
    set(C::Size, PickerCell{withSeparator(ring.d1Text, sep) + U" × " + withSeparator(ring.d2Text, sep) + U" × " +
                                withSeparator(ring.hText, sep),
                            true, d.volume});
    set(C::InitialPermeability, PickerCell{withSeparator(ring.material->muIText, sep), true, ring.material->muI});
    // Only missing bare dimensions blank all the design figures. A ring rejected for another
    // reason still shows what was worked out, and the cell helpers put a dash for any value left
    // at zero.
    const bool computed = d.problem != RingProblem::NoBareDimensions;
    if (!computed) {
        for (C column : {C::Turns, C::InductanceAtCurrent, C::FluxOrLeft, C::WireDiameter, C::Layers, C::Fill,
                         C::HotResistance, C::CopperLoss, C::CoreLoss, C::TemperatureRise})
            set(column, noFigure());
    } else {
        set(C::Turns, wholeCell(d.turns));
        set(C::InductanceAtCurrent, figureCell(d.inductanceAtCurrent * 1e6, 4, sep));
        // One column serves two quantities: powder rings show the permeability left, as a
        // percentage (0.85 gives the key 85), the others the flux. The keys follow the same split.
        if (isPowder(ring.material->kind)) {
            PickerCell left = figureCell(d.permeabilityLeft * 100, 3, sep);
            // The unit is added only to a real figure, so that a dash stays bare.
            if (left.hasKey)
                left.text += kNoBreak + u("%");
            set(C::FluxOrLeft, left);
        } else {
            PickerCell flux = figureCell(d.flux, 3, sep);
            if (flux.hasKey)
                flux.text += kNoBreak + u("Тл");
            set(C::FluxOrLeft, flux);
        }
        set(C::WireDiameter, figureCell(d.wireCopper * 1e3, 3, sep));
        set(C::Layers, wholeCell(d.layers));
        set(C::Fill, figureCell(d.fill * 100, 3, sep));
        set(C::HotResistance, figureCell(d.r100 * 1e3, 4, sep));
        set(C::CopperLoss, figureCell(d.copperLoss, 4, sep));
        set(C::CoreLoss, d.hasCoreLoss ? figureCell(d.coreLoss * 1e3, 3, sep) : textCell(u(kNoData)));
        set(C::TemperatureRise, figureCell(d.temperatureRise, 3, sep, d.riseIsLowerBound ? "≥ " : ""));
    }
    set(C::Reason, textCell(u(problemWords(d.problem))));

    // Must come after the cells are filled, since it reads their final texts. The result runs
    // «header: cell; header: cell» in the order of the column ids.
    std::u32string said;
    said.reserve(512);
    for (std::size_t i = 0; i < kPickerColumnCount; ++i) {
        if (i > 0)
            said += U"; ";
        said += headers()[i];
        said += row.cells[i].text;
    }
    row.accessibleText = std::move(said);
}

// The words for a request's L and I: «L = 222,222 мкГн, I = 6,9 А».
std::u32string designWords(const PickerRequest &request)
{
    return u("L") + kNoBreak + U"= " + trimmedNumber(request.inductance * 1e6, 6, request.separator) + kNoBreak +
           u("мкГн, I") + kNoBreak + U"= " + trimmedNumber(request.current, 6, request.separator) + kNoBreak + u("А");
}

// The leading space lets the phrase be appended straight after a noun; for all kinds it is empty
// and the sentence closes unchanged.
const char *kindWords(PickerKind kind)
{
    switch (kind) {
    case PickerKind::Ferrite:
        return " среди ферритовых";
    case PickerKind::Powder:
        return " среди порошковых";
    case PickerKind::All:
        break;
    }
    return "";
}

}  // namespace

std::u32string trimmedNumber(double value, int digits, char32_t separator)
{
    std::u32string text = FormatSignificant(value, digits, separator);
    // With an exponent the last zeros belong to the exponent: trimming «1,5E10» would give
    // «1,5E1».
    if (text.find(U'E') != std::u32string::npos)
        return text;
    const std::size_t sep = text.find(separator);
    // Without a separator the trailing zeros are part of the whole number: «1200» must not become
    // «12».
    if (sep == std::u32string::npos)
        return text;
    std::size_t end = text.size();
    // «6,90000» is cut to «6,9». The bound stops the loop just after the separator, so zeros
    // before it are never reached.
    while (end > sep + 1 && text[end - 1] == U'0')
        --end;
    // All decimals were zeros: «100,000» has become «100,» and loses the separator too.
    if (end == sep + 1)
        --end;
    text.erase(end);
    return text;
}

// When this is false the constructor judges nothing and leaves the rows empty; emptyText() then
// tells the user why.
bool canJudge(const PickerRequest &request)
{
    return std::isfinite(request.inductance) && std::isfinite(request.current) && request.inductance > 0 &&
           request.current > 0;
}

// The phrases stand alone in the reason cell and also inside longer sentences in emptyText() and
// takeConfirmation(), hence the small first letter and no full stop. The limits in them are plain
// text, so they have to be kept in step by hand with the rules that set the problem.
const char *problemWords(RingProblem problem)
{
    switch (problem) {
    case RingProblem::None:
        return "подходит";
    case RingProblem::NoBareDimensions:
        return "нет размеров сердечника без покрытия";
    case RingProblem::Saturates:
        return "насыщение: B при I выше 80 % Bsat при 100 °C";
    case RingProblem::NoWholeTurns:
        return "никакие целые витки не дают L при I";
    case RingProblem::PermeabilityLost:
        return "при I остаётся меньше половины μ";
    case RingProblem::TooManyTurns:
        return "целые витки дают L больше нужной более чем на 20 %";
    case RingProblem::WireDoesNotPass:
        return "провод не проходит в отверстие";
    case RingProblem::LayersDoNotHold:
        return "витки не помещаются в слои";
    case RingProblem::FillTooHigh:
        return "провод займёт больше 40 % отверстия";
    case RingProblem::TooManyLayers:
        return "больше 1 000 слоёв";
    case RingProblem::TooHot:
        return "нагрев больше 40 K";
    }
    return "";
}

// Takes the filter as typed and folds all names on each call; the picker itself uses the names it
// folded once in its constructor.
bool filterMatches(const std::u32string &filter, const Ring &ring)
{
    return namesMatch(filterNames(u(ring.partNumber), u(ring.material->name), u(ring.maker)), foldedText(filter));
}

RingPicker::RingPicker(const PickerRequest &request) : request_(request)
{
    if (canJudge(request_)) {
        const Catalogue &stock = catalogue();
        std::vector<RingDesign> designs(stock.ringCount);
        std::vector<RankKey> keys(stock.ringCount);
        for (std::size_t i = 0; i < stock.ringCount; ++i) {
            const Ring &ring = stock.rings[i];
            designs[i] = designRing(ringInput(ring, request_.inductance, request_.current, request_.carried));
            keys[i] = {designs[i].problem == RingProblem::None, designs[i].volume, totalLoss(designs[i]),
                       ring.partNumber};
        }
        // Indices are sorted instead of designs, so designs and keys stay in catalogue order: with
        // ranked = {2, 0, 1}, the first row takes its ring, design and key from entry 2.
        std::vector<std::size_t> ranked(stock.ringCount);
        std::iota(ranked.begin(), ranked.end(), std::size_t{0});
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&keys](std::size_t a, std::size_t b) { return rankedBefore(keys[a], keys[b]); });
        rows_.resize(stock.ringCount);
        folded_.reserve(stock.ringCount);
        for (std::size_t k = 0; k < ranked.size(); ++k) {
            PickerRow &row = rows_[k];
            // Points into the catalogue instead of copying, so the catalogue must outlive the
            // picker. The selection compares these addresses.
            row.ring = &stock.rings[ranked[k]];
            row.design = designs[ranked[k]];
            row.works = keys[ranked[k]].works;
            const Names names{u(row.ring->maker), u(row.ring->partNumber), u(row.ring->material->name)};
            fillCells(row, names, request_.separator);
            // Appended in step with the rows: folded_[k] must belong to rows_[k], because
            // matches() reads both with one index.
            folded_.push_back(filterNames(names.partNumber, names.material, names.maker));
        }
    }
    // Runs for an unusable request too, where it leaves the view empty and the selection null.
    reform();
}

// The index counts judged rows, not shown ones. Whether the ring works is left out on purpose of
// the test, so the counting methods can use it for rejected rings as well.
bool RingPicker::matches(std::size_t judgedIndex) const
{
    const PickerRow &row = rows_[judgedIndex];
    if (kind_ == PickerKind::Ferrite && isPowder(row.ring->material->kind))
        return false;
    if (kind_ == PickerKind::Powder && !isPowder(row.ring->material->kind))
        return false;
    return namesMatch(folded_[judgedIndex], foldedFilter_);
}

void RingPicker::reform()
{
    // Refilled in ascending index, which is the default ranking; with no sort column that order is
    // what is shown.
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if ((showAll_ || rows_[i].works) && matches(i))
            shown_.push_back(i);
    if (sort_.column) {
        const std::size_t column = static_cast<std::size_t>(*sort_.column);
        // Looks at all judged rows, not just the shown ones, so a filter cannot switch a column
        // between numeric and text sorting.
        const bool numeric = std::any_of(rows_.begin(), rows_.end(),
                                         [column](const PickerRow &r) { return r.cells[column].hasKey; });
        const bool descending = sort_.descending;
        if (numeric) {
            // Being stable, the sort leaves equal keys in the default ranking. Descending swaps
            // the operands instead of reversing the list, so that holds in both directions.
            std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
                const PickerCell &ca = rows_[a].cells[column], &cb = rows_[b].cells[column];
                if (ca.hasKey != cb.hasKey)
                    return ca.hasKey;  // a cell without a figure after every one with
                // Two cells without a figure count as equal; their unused keys must not decide the
                // order.
                if (!ca.hasKey)
                    return false;
                return descending ? cb.key < ca.key : ca.key < cb.key;
            });
        } else {
            // Sized for all rows because it is indexed by judged index; only the shown entries are
            // filled. Folding once here spares the comparator from doing it at each comparison.
            std::vector<std::u32string> keys(rows_.size());
            for (std::size_t i : shown_)
                keys[i] = foldedText(rows_[i].cells[column].text);
            std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
        }
    }
    // Keeps the selected ring wherever it has moved to. If it is no longer shown, or nothing was
    // selected yet, the first shown row takes over, or null for an empty view.
    const bool keep = std::any_of(shown_.begin(), shown_.end(),
                                  [this](std::size_t i) { return rows_[i].ring == selected_; });
    if (!keep)
        selected_ = shown_.empty() ? nullptr : rows_[shown_.front()].ring;
}

void RingPicker::setFilter(const std::u32string &filter)
{
    // The typed form is kept for quoting in emptyText(); the folded one does the matching and must
    // be set before reform() runs.
    filter_ = filter;
    foldedFilter_ = foldedText(filter);
    reform();
}

void RingPicker::setKind(PickerKind kind)
{
    kind_ = kind;
    reform();
}

void RingPicker::setShowAll(bool showAll)
{
    showAll_ = showAll;
    reform();
}

void RingPicker::setSort(const PickerSort &sort)
{
    sort_ = sort;
    reform();
}

void RingPicker::sortByColumn(PickerColumn column)
{
    PickerSort sort;
    sort.column = column;
    // Reads the old sort before setSort() replaces it. A new column starts ascending, and
    // repeating the same column alternates between descending and ascending.
    sort.descending = sort_.column == column && !sort_.descending;
    setSort(sort);
}

// Returns a position in the shown list, found by search because sorting and filtering move the
// ring. It is empty when nothing is shown.
std::optional<std::size_t> RingPicker::selected() const
{
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (rows_[shown_[i]].ring == selected_)
            return i;
    return std::nullopt;
}

void RingPicker::select(std::size_t index)
{
    // An index past the end is ignored and the selection stays as it was.
    if (index < shown_.size())
        selected_ = rows_[shown_[index]].ring;
}

const PickerRow *RingPicker::selectedRow() const
{
    const std::optional<std::size_t> index = selected();
    return index ? &row(*index) : nullptr;
}

// Covers the whole judged catalogue, regardless of filter and kind, unlike the count in
// statusText().
std::size_t RingPicker::workingCount() const
{
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const PickerRow &r) { return r.works; }));
}

// Counts the rings that pass filter and kind, whether shown or not, and includes those without a
// problem under None. A problem value missing from the list below would go uncounted.
std::vector<std::pair<RingProblem, std::size_t>> RingPicker::problemCounts() const
{
    using P = RingProblem;
    // Every problem in the rules' order.
    static constexpr P kProblems[] = {P::None,           P::NoBareDimensions, P::Saturates,     P::NoWholeTurns,
                                      P::PermeabilityLost, P::TooManyTurns,   P::WireDoesNotPass, P::LayersDoNotHold,
                                      P::FillTooHigh,    P::TooManyLayers,    P::TooHot};
    std::vector<std::pair<RingProblem, std::size_t>> counts;
    for (P problem : kProblems) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].design.problem == problem && matches(i))
                ++n;
        if (n > 0)
            counts.emplace_back(problem, n);
    }
    return counts;
}

std::u32string RingPicker::emptyText() const
{
    // An empty result doubles as the sign that there are rows to show; pickerListDescription()
    // relies on it.
    if (!shown_.empty())
        return {};
    if (!canJudge(request_)) {
        // Written as a negated comparison so that NaN counts as bad too.
        const bool badL = !(request_.inductance > 0), badI = !(request_.current > 0);
        std::u32string what = badL && badI ? u("L и I должны") : badL ? u("L должна") : u("I должен");
        return u("Кольцо не подобрать: ") + what + u(" быть больше нуля.");
    }
    std::size_t matching = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (matches(i))
            ++matching;
    if (matching == 0) {
        if (filter_.empty())
            return u("Нет колец") + u(kindWords(kind_)) + U'.';
        return u("Нет колец") + u(kindWords(kind_)) + u(", у которых обозначение, материал или производитель содержат «") +
               filter_ + u("».");
    }
    // Reached only when rings match but none works and show-all is off, as otherwise the view
    // would not be empty. The problem counts below therefore hold reasons for rejection only, and
    // they add up to the number named here.
    std::u32string text = u("Для ") + designWords(request_) + u(" не подходит ни одно из ") + count(matching) +
                          U' ' + u(pluralOf(matching, "кольца", "колец", "колец")) + u(kindWords(kind_)) + U':';
    bool first = true;
    for (const auto &[problem, n] : problemCounts()) {
        text += first ? U" " : U"; ";
        first = false;
        text += u(problemWords(problem)) + U" — " + count(n);
    }
    return text + u(". «показать все» покажет их с причинами.");
}

std::u32string RingPicker::statusText() const
{
    if (shown_.empty())
        return emptyText();
    // Counted over the matching rows, not the shown ones, so the figures stay the same when
    // show-all is switched.
    std::size_t matching = 0, working = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (matches(i)) {
            ++matching;
            working += rows_[i].works ? 1 : 0;
        }
    std::u32string text = designWords(request_);
    // The frequency is divided by 1e3 for kilohertz: 100000 is shown as «100».
    if (request_.carried)
        text += u(", f") + kNoBreak + U"= " + trimmedNumber(request_.carried->frequency / 1e3, 6, request_.separator) +
                kNoBreak + u("кГц, IL,rms") + kNoBreak + U"= " +
                trimmedNumber(request_.carried->rmsCurrent, 4, request_.separator) + kNoBreak + u("А");
    text += u(": подходящих колец ") + count(working) + u(" из ") + count(matching);
    if (matching != rows_.size())
        text += u(" по фильтру (в каталоге ") + count(rows_.size()) + U')';
    // With show-all on, the view holds every matching ring, so a difference from the working count
    // means rejected ones are listed: 5 working among 40 shown adds the remark.
    if (showAll_ && working != shown_.size())
        text += u(", показаны все с причинами");
    return text + U'.';
}

// Hands over the catalogue's own texts with the separator exchanged, not reformatted numbers, so
// the digits stay exactly as tabulated.
RingTake ringTake(const Ring &ring, char32_t separator)
{
    RingTake take;
    take.inputs = {{
        {Quantity::OuterDiameter, withSeparator(ring.d1Text, separator)},
        {Quantity::InnerDiameter, withSeparator(ring.d2Text, separator)},
        {Quantity::CoreHeight, withSeparator(ring.hText, separator)},
        {Quantity::Permeability, withSeparator(ring.material->muIText, separator)},
    }};
    take.partNumber = ring.partNumber;
    return take;
}

std::u32string pickerSortItem(PickerColumn column, const PickerSort &current)
{
    std::u32string item = u("Сортировать по «") + u(pickerColumn(column).header) + U'»';
    // Only the column currently sorted by gets an arrow; with no sort column set, the comparison
    // is false for each one.
    if (current.column == column)
        item += current.descending ? U" ▼" : U" ▲";
    return item;
}

std::u32string pickerHeaderTooltip(PickerColumn column)
{
    return u(pickerColumn(column).header) + U'\n' + u(kPickerHeaderSortHint);
}

std::u32string pickerListDescription(const RingPicker &picker)
{
    std::u32string said = u(pickerAccessibleDescription(PickerControl::LvPickerRings)) + u(kPickerListSortHint);
    const std::u32string empty = picker.emptyText();
    if (!empty.empty())
        said += U'\n' + empty;
    return said;
}

// An empty result means that no question is needed: the ring works and can be taken at once.
std::u32string takeConfirmation(const PickerRow &row)
{
    if (row.works)
        return {};
    return u("Кольцо ") + u(row.ring->partNumber) + u(" (") + u(row.ring->material->name) + u(") не подходит: ") +
           u(problemWords(row.design.problem)) + u(". Выбрать его всё равно?");
}

}  // namespace voltrane::form
