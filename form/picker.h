#pragma once

#include "calc/catalogue.h"
#include "calc/quantity.h"
#include "calc/ringdesign.h"
#include "form/pickerformtable.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The ring picker «Подбор кольца» without its window: every stock ring judged
// for the inductance group's L and I (and the converter's design when it is
// carried), as the ring group would judge it once taken (ringdesign.h); the
// rings that work, ranked; the filter, the kind choice, «показать все» and the
// sort; every cell's text in the locale's numbers with a sort key; the words
// the status line, the empty list and a confirmation say. A window shows it
// and forwards the user's changes; nothing here knows a toolkit.
namespace voltrane::form {

// What the picker is opened for: the ring group's L and I as read with the
// calculation's grammar, and the converter's design while it is carried into
// the ring (its results current, its L and Ipeak texts those of the ring's L
// and I).
struct PickerRequest {
    double inductance = 0;  // L (H)
    double current = 0;     // I (A)
    std::optional<CarriedDesign> carried;
    char32_t separator = U',';  // the locale's: every number the picker writes uses it
};

// A figure with at most `digits` significant digits and no trailing zeros,
// with the separator: «222,222», «6,9», «15».
std::u32string trimmedNumber(double value, int digits, char32_t separator);

// Whether a request can be judged: L and I both above zero. Otherwise the
// picker opens with an empty list that says so.
bool canJudge(const PickerRequest &request);

// The kind choice (kPickerKindCaptions' order).
enum class PickerKind { All, Ferrite, Powder };

// One cell: its text and, for a number, the value the column sorts by.
struct PickerCell {
    std::u32string text;
    bool hasKey = false;  // false: a text column, or no figure («нет данных», «—»)
    double key = 0;
};

// One stock ring, judged.
struct PickerRow {
    const Ring *ring = nullptr;
    RingDesign design;
    bool works = false;  // design.problem == RingProblem::None
    std::array<PickerCell, kPickerColumnCount> cells;
    // The row as a screen reader reads it: each cell with its header,
    // «Производитель: Magnetics; Обозначение: 0077083A7; …».
    std::u32string accessibleText;

    const PickerCell &cell(PickerColumn column) const { return cells[static_cast<std::size_t>(column)]; }
};

// The Russian words of a ring's reason (the first rule it breaks); «подходит»
// for RingProblem::None.
const char *problemWords(RingProblem problem);

// Whether a text the user typed into the filter matches a ring: its part
// number, material or maker contains it, case-insensitively (ASCII and
// Cyrillic at least), with µ (U+00B5), μ (U+03BC) and u alike and ƒ alike
// with f. An empty filter matches every ring.
bool filterMatches(const std::u32string &filter, const Ring &ring);

// A ring's part number, material and maker as the filter compares them
// (folded as filterMatches folds them).
struct FilterNames {
    std::u32string partNumber, material, maker;
};

// The order the list is shown in: the default ranking (no column), or a
// column ascending or descending. Sorting by a column is stable over the
// default ranking; a cell without a key sorts after every one with a key
// either way.
struct PickerSort {
    std::optional<PickerColumn> column;
    bool descending = false;
    bool operator==(const PickerSort &other) const
    {
        return column == other.column && descending == other.descending;
    }
};

class RingPicker {
public:
    // Judges every stock ring once (none when the request cannot be judged).
    explicit RingPicker(const PickerRequest &request);

    const PickerRequest &request() const { return request_; }

    // The user's choices; each re-forms the list at once. The selection stays
    // on its ring while that ring is listed, else it goes to the first row
    // (none when the list is empty).
    void setFilter(const std::u32string &filter);
    void setKind(PickerKind kind);
    void setShowAll(bool showAll);
    void setSort(const PickerSort &sort);
    // A header click (or its key): a new column sorts ascending, the same
    // column again turns its direction.
    void sortByColumn(PickerColumn column);

    const std::u32string &filter() const { return filter_; }
    PickerKind kind() const { return kind_; }
    bool showAll() const { return showAll_; }
    const PickerSort &sort() const { return sort_; }

    // The list as shown, in its order.
    std::size_t rowCount() const { return shown_.size(); }
    const PickerRow &row(std::size_t index) const { return rows_[shown_[index]]; }
    // The selected row's place in the list, if any; select() ignores a place
    // past the end.
    std::optional<std::size_t> selected() const;
    void select(std::size_t index);
    const PickerRow *selectedRow() const;

    // Every ring judged, in the default ranking (working first), whatever is
    // shown; empty when the request cannot be judged.
    const std::vector<PickerRow> &judged() const { return rows_; }
    std::size_t workingCount() const;

    // The status line under the list: how many work of how many listed, or
    // why the list is empty.
    std::u32string statusText() const;
    // Why the list is empty (empty while it has rows): L or I not above zero;
    // no ring matches the filter and kind; or no ring of them works, with the
    // count of rings per reason («насыщение — 313; …»), and that «показать
    // все» lists them.
    std::u32string emptyText() const;
    // The rings of the filter and kind per reason, in RingProblem's order,
    // reasons without rings left out (RingProblem::None is the working ones).
    std::vector<std::pair<RingProblem, std::size_t>> problemCounts() const;

private:
    void reform();
    // Whether a judged row passes the filter and the kind.
    bool matches(std::size_t judgedIndex) const;

    PickerRequest request_;
    std::vector<PickerRow> rows_;
    std::vector<FilterNames> folded_;  // by judged row
    std::vector<std::size_t> shown_;   // judged rows, in the list's order
    std::u32string filter_;
    std::u32string foldedFilter_;
    PickerKind kind_ = PickerKind::All;
    bool showAll_ = false;
    PickerSort sort_;
    const Ring *selected_ = nullptr;
};

// ---- The list's sort in words -------------------------------------------------------

// Both windows sort the list by a header click and, from the keyboard, by
// the list's context menu (the menu key, Shift+F10): its first item goes back
// to the default ranking, then one item per column in the columns' order.
constexpr char kPickerSortRankingItem[] = "Исходный порядок: подходящие, от меньшего объема";
// The item that sorts by a column, «Сортировать по «Витков»», with « ▲» or
// « ▼» after it while the list is sorted by that column ascending or
// descending.
std::u32string pickerSortItem(PickerColumn column, const PickerSort &current);
// How a header sorts, told in its tooltip under its caption.
constexpr char kPickerHeaderSortHint[] =
    "Щелчок — сортировка по столбцу, еще щелчок — в обратном порядке; с клавиатуры — контекстное меню списка "
    "(Shift+F10)";
// A header's tooltip: its caption, then kPickerHeaderSortHint on a line of its own.
std::u32string pickerHeaderTooltip(PickerColumn column);
// What the list's description adds to pickerAccessibleDescription: its keyboard sort.
constexpr char kPickerListSortHint[] = "; Shift+F10 — сортировка по столбцу";
// The list's whole description for assistive technology: what it lists, the
// keyboard's sort, and while the list is empty, on a line of its own, why.
std::u32string pickerListDescription(const RingPicker &picker);

// ---- Taking a ring -------------------------------------------------------------

// What taking a ring writes into the ring group: D1, D2, h of the bare core
// as the catalogue writes them in mm, and μi, each with the separator
// («39,88», «24,13», «14,48», «60»), in the group's order.
struct RingTake {
    std::array<std::pair<Quantity, std::u32string>, 4> inputs;
    const char *partNumber = nullptr;  // for the ring group's material
};
RingTake ringTake(const Ring &ring, char32_t separator);

// The confirmation a ring that does not work asks before it is taken,
// naming its reason; empty for a ring that works (taken without asking).
std::u32string takeConfirmation(const PickerRow &row);
// The confirmation box's caption and its two buttons.
constexpr char kTakeConfirmationCaption[] = "Подбор кольца";
constexpr char kTakeConfirmationYes[] = "Выбрать";
constexpr char kTakeConfirmationNo[] = "Отмена";

}  // namespace voltrane::form
